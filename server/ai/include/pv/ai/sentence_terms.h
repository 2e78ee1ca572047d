#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pv/ai/document_text.h"

namespace pv::ai {

// Every sentence of a document as term numbers, with one vocabulary for the whole document.
struct SentenceTerms {
  std::unordered_map<std::string, int> vocabulary;
  std::vector<std::vector<int>> sentences;  // term numbers per sentence, repeats kept

  // The number of `term` (a stem, as TermReader gives it), or -1 when the document lacks it.
  int find(const std::string& term) const;
};

SentenceTerms termsOfSentences(const DocumentSentences& document);

// Whether a sentence has the dot leaders of a contents or index line ("Matrices . . . 24").
bool hasDotLeaders(std::string_view sentence);

// Whether a sentence looks like running prose: long enough, mostly letters, no dot leaders
// (contents and index lines) and not a line of code.
bool isProse(std::string_view sentence, int minWords);

}  // namespace pv::ai
