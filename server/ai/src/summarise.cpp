#include "pv/ai/summarise.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "pv/ai/sentence_terms.h"

namespace pv::ai {

namespace {

// Summary sentences say something whole: a few words is a caption, a very long one a run-on
// list or a formula.
constexpr int kMinWords = 8;
constexpr int kMaxWords = 45;

int wordCount(const std::string& text) {
  int words = 0;
  bool inWord = false;
  for (const char c : text) {
    const bool space = c == ' ';
    if (!space && !inWord) ++words;
    inWord = !space;
  }
  return words;
}

bool isCandidate(const std::string& text) {
  if (text.empty()) return false;
  const char last = text.back();
  const bool closed = last == '.' || last == '!' || last == '?';
  const auto first = static_cast<unsigned char>(text.front());
  const int words = wordCount(text);
  return closed && (std::isupper(first) || first >= 0x80) && words <= kMaxWords &&
         isProse(text, kMinWords);
}

// The share of the terms two sentences have in common, against the smaller of them; both lists
// sorted and without repeats.
double overlap(const std::vector<int>& a, const std::vector<int>& b) {
  if (a.empty() || b.empty()) return 0;
  std::size_t shared = 0;
  for (auto i = a.begin(), j = b.begin(); i != a.end() && j != b.end();) {
    if (*i < *j) {
      ++i;
    } else if (*j < *i) {
      ++j;
    } else {
      ++shared, ++i, ++j;
    }
  }
  return static_cast<double>(shared) / static_cast<double>(std::min(a.size(), b.size()));
}

}  // namespace

std::vector<Sentence> representativeSentences(const DocumentSentences& document,
                                              std::size_t limit) {
  const SentenceTerms terms = termsOfSentences(document);
  const std::size_t vocabularySize = terms.vocabulary.size();
  // The document's centre: each term weighs by how often the document uses it and how few of
  // its sentences carry it, so the topic's own words count and words found everywhere do not.
  std::vector<double> frequency(vocabularySize, 0.0);
  std::vector<double> sentencesWith(vocabularySize, 0.0);
  std::vector<int> lastSeen(vocabularySize, -1);
  for (std::size_t i = 0; i < terms.sentences.size(); ++i) {
    for (const int t : terms.sentences[i]) {
      frequency[t] += 1;
      if (lastSeen[t] != static_cast<int>(i)) sentencesWith[t] += 1;
      lastSeen[t] = static_cast<int>(i);
    }
  }
  const double sentenceCount = static_cast<double>(terms.sentences.size());
  std::vector<double> rarity(vocabularySize);
  std::vector<double> centre(vocabularySize);
  for (std::size_t t = 0; t < vocabularySize; ++t) {
    rarity[t] = std::log(sentenceCount / sentencesWith[t]) + 1;
    centre[t] = frequency[t] * rarity[t];
  }

  std::vector<std::size_t> candidates;
  std::vector<std::vector<int>> uniqueTerms(document.sentences.size());
  for (std::size_t i = 0; i < document.sentences.size(); ++i) {
    if (!isCandidate(document.sentences[i].text)) continue;
    auto ids = terms.sentences[i];
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ids.empty()) continue;
    uniqueTerms[i] = std::move(ids);
    candidates.push_back(i);
  }

  std::vector<std::size_t> picked;
  while (picked.size() < limit) {
    // Cosine between a sentence's terms (each by its rarity) and the centre; the centre's length
    // is the same for every sentence and left out.
    double bestScore = 0;
    std::size_t best = document.sentences.size();
    for (const std::size_t i : candidates) {
      double dot = 0;
      double length = 0;
      for (const int t : uniqueTerms[i]) {
        dot += rarity[t] * centre[t];
        length += rarity[t] * rarity[t];
      }
      const double score = dot / std::sqrt(length);
      if (score > bestScore) {
        bestScore = score;
        best = i;
      }
    }
    if (best == document.sentences.size()) break;
    picked.push_back(best);
    // What a picked sentence said weighs half as much for the next pick, so the summary covers
    // several topics; near-repeats of it leave the race.
    for (const int t : uniqueTerms[best]) centre[t] *= 0.5;
    std::erase_if(candidates, [&](std::size_t i) {
      return i == best || overlap(uniqueTerms[i], uniqueTerms[best]) > 0.7;
    });
  }
  // A flyer or a form may hold no sentence that qualifies: its opening lines say what it is.
  if (picked.empty()) {
    for (std::size_t i = 0; i < document.sentences.size() && i < limit; ++i) picked.push_back(i);
  }
  std::sort(picked.begin(), picked.end());
  std::vector<Sentence> out;
  out.reserve(picked.size());
  for (const std::size_t i : picked) out.push_back(document.sentences[i]);
  return out;
}

std::string joinSentences(const std::vector<Sentence>& sentences) {
  std::string out;
  for (std::size_t i = 0; i < sentences.size(); ++i) {
    if (i > 0) out += sentences[i].block == sentences[i - 1].block ? " " : "\n\n";
    out += sentences[i].text;
  }
  return out;
}

}  // namespace pv::ai
