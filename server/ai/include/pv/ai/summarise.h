#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pv/ai/document_text.h"

namespace pv::ai {

// The most sentences a summary holds.
inline constexpr std::size_t kSummarySentences = 8;

// Up to `limit` sentences that represent the document best, in document order. A sentence
// scores by how frequent its terms are across the whole document; after each pick the picked
// terms count for less, so the summary covers several topics instead of repeating one. Only
// prose sentences take part: headings, contents lines and code never make a summary, unless
// the document has no prose at all, when its first sentences are the summary.
std::vector<Sentence> representativeSentences(const DocumentSentences& document,
                                              std::size_t limit = kSummarySentences);

// The sentences as one text: sentences of one paragraph share a line, paragraphs are separated
// by a blank line.
std::string joinSentences(const std::vector<Sentence>& sentences);

}  // namespace pv::ai
