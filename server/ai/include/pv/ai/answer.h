#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pv/ai/document_text.h"

namespace pv::ai {

// A run of consecutive sentences of one page, the unit an answer is looked up in.
struct Passage {
  std::string text;  // the sentences as joinSentences gives them
  int page = 0;
  // BM25 score over the passages, divided by the sum of the question terms' weights: about 1
  // when every question term occurs once in a passage of average length, 0 when none does.
  double relevance = 0;
};

// Sentences per passage; a passage never crosses a page end, so the page it came from is the
// page whose text contains it.
inline constexpr std::size_t kPassageSentences = 3;

// Below this relevance the best passage is not an answer. On the questions of
// server/ai/bench/answer_cases.tsv (five real manuals, `pv_ai_calibrate cases` prints them) every
// question with a known answer scored 0.89 or more and every question off the manual's topic
// 0.61 or less; the threshold sits between the two.
inline constexpr double kFoundRelevance = 0.75;

// The passages that match `question` best, best first, at most `limit` of them, scored with
// BM25 (k1 1.2, b 0.75) over every passage of the document. Passages without any question term
// are left out.
std::vector<Passage> bestPassages(const DocumentSentences& document, std::string_view question,
                                  std::size_t limit);

struct Answer {
  bool found = false;
  std::string text;  // the best passage when found
  int page = -1;
  double relevance = 0;
};

// The best passage as the answer, found when its relevance reaches kFoundRelevance.
Answer answerFromDocument(const DocumentSentences& document, std::string_view question);

}  // namespace pv::ai
