/*
 * Gives each distinct term of a document a small number and each sentence the list of its term
 * numbers, so that scoring can use plain arrays. It also tells running prose from tables of
 * contents, code and formulas by counting characters.
 */
#include "pv/ai/sentence_terms.h"

#include <cctype>

#include "pv/ai/terms.h"

namespace pv::ai {

int SentenceTerms::find(const std::string& term) const {
  const auto it = vocabulary.find(term);
  return it == vocabulary.end() ? -1 : it->second;
}

SentenceTerms termsOfSentences(const DocumentSentences& document) {
  SentenceTerms out;
  TermReader reader;
  out.sentences.reserve(document.sentences.size());
  for (const auto& sentence : document.sentences) {
    std::vector<int> ids;
    for (auto& term : reader.terms(sentence.text)) {
      // The size is read before the insertion, so new terms are numbered 0, 1, 2 and so on without
      // gaps. A known term keeps its number.
      const auto [it, added] =
          out.vocabulary.try_emplace(std::move(term), static_cast<int>(out.vocabulary.size()));
      ids.push_back(it->second);
    }
    // Added even when empty, so that index i here and in document.sentences mean the same
    // sentence.
    out.sentences.push_back(std::move(ids));
  }
  return out;
}

bool hasDotLeaders(std::string_view sentence) {
  return sentence.find("...") != std::string_view::npos ||
         sentence.find(". . .") != std::string_view::npos;
}

bool isProse(std::string_view sentence, int minWords) {
  if (hasDotLeaders(sentence)) return false;
  int words = 0;
  std::size_t letters = 0;
  std::size_t visible = 0;
  std::size_t codeMarks = 0;
  bool inWord = false;
  for (const char ch : sentence) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isspace(c)) {
      inWord = false;
      continue;
    }
    if (!inWord) ++words;
    inWord = true;
    ++visible;
    // Counts bytes: a two-byte letter adds two to both letters and visible.
    if (std::isalpha(c) || c >= 0x80) ++letters;
    if (c == '{' || c == '}' || c == '=' || c == '<' || c == '>' || c == '_' || c == '$' ||
        c == '\\' || c == '#' || c == '|') {
      ++codeMarks;
    }
  }
  // At least 70% letters and at most 2% code marks, in whole numbers: 50 visible bytes need 35
  // letters and may hold one mark.
  return words >= minWords && letters * 10 >= visible * 7 && codeMarks * 50 <= visible;
}

}  // namespace pv::ai
