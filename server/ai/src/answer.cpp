#include "pv/ai/answer.h"

#include <algorithm>
#include <cmath>

#include "pv/ai/sentence_terms.h"
#include "pv/ai/summarise.h"
#include "pv/ai/terms.h"

namespace pv::ai {

namespace {

constexpr double kK1 = 1.2;
constexpr double kB = 0.75;
// A passage says something when one of its sentences has at least this many words.
constexpr int kAnswerWords = 6;

struct Window {
  std::size_t first = 0;
  std::size_t end = 0;  // one past the last sentence
};

// Every run of up to kPassageSentences sentences that starts at a sentence and stays on its
// page. Contents and index lines are no answer and end a run: they name every topic and would
// match every question. A document without one sentence of prose (notes, slides, a form) has
// nothing but short lines, and those are then its answers.
std::vector<Window> windowsOf(const DocumentSentences& document) {
  std::vector<Window> windows;
  const auto& s = document.sentences;
  std::vector<bool> listing(s.size());
  std::vector<bool> prose(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    listing[i] = hasDotLeaders(s[i].text);
    prose[i] = isProse(s[i].text, kAnswerWords);
  }
  if (std::none_of(prose.begin(), prose.end(), [](bool p) { return p; })) {
    for (std::size_t i = 0; i < s.size(); ++i) prose[i] = !listing[i];
  }
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (listing[i]) continue;
    std::size_t end = i + 1;
    while (end < s.size() && end - i < kPassageSentences && s[end].page == s[i].page &&
           !listing[end]) {
      ++end;
    }
    // A heading or a line of code alone at a page's end answers nothing by itself.
    if (std::any_of(prose.begin() + static_cast<std::ptrdiff_t>(i),
                    prose.begin() + static_cast<std::ptrdiff_t>(end), [](bool p) { return p; })) {
      windows.push_back({i, end});
    }
  }
  return windows;
}

}  // namespace

std::vector<Passage> bestPassages(const DocumentSentences& document, std::string_view question,
                                  std::size_t limit) {
  TermReader reader;
  std::vector<std::string> asked = reader.terms(question);
  std::sort(asked.begin(), asked.end());
  asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
  if (asked.empty() || document.sentences.empty()) return {};

  const SentenceTerms terms = termsOfSentences(document);
  // Question term → its column in the counts below; terms the document lacks have none.
  std::vector<int> column(terms.vocabulary.size(), -1);
  std::vector<std::size_t> known;
  for (std::size_t q = 0; q < asked.size(); ++q) {
    const int id = terms.find(asked[q]);
    if (id >= 0) {
      column[id] = static_cast<int>(known.size());
      known.push_back(q);
    }
  }

  const std::size_t width = known.size();
  std::vector<int> sentenceCounts(document.sentences.size() * std::max<std::size_t>(width, 1), 0);
  for (std::size_t i = 0; i < terms.sentences.size(); ++i) {
    for (const int t : terms.sentences[i]) {
      if (column[t] >= 0) ++sentenceCounts[i * width + column[t]];
    }
  }

  const std::vector<Window> windows = windowsOf(document);
  const double n = static_cast<double>(windows.size());
  std::vector<double> lengths(windows.size());
  std::vector<int> windowCounts(windows.size() * std::max<std::size_t>(width, 1), 0);
  std::vector<double> containing(width, 0);
  double totalLength = 0;
  for (std::size_t w = 0; w < windows.size(); ++w) {
    for (std::size_t i = windows[w].first; i < windows[w].end; ++i) {
      lengths[w] += static_cast<double>(terms.sentences[i].size());
      for (std::size_t k = 0; k < width; ++k)
        windowCounts[w * width + k] += sentenceCounts[i * width + k];
    }
    totalLength += lengths[w];
    for (std::size_t k = 0; k < width; ++k) containing[k] += windowCounts[w * width + k] > 0;
  }
  const double averageLength = totalLength > 0 ? totalLength / n : 1;
  const auto idf = [&](double df) { return std::log(1 + (n - df + 0.5) / (df + 0.5)); };
  // Terms the document lacks weigh what a term found nowhere would: a question mostly about
  // something else scores low.
  double askedWeight = idf(0) * static_cast<double>(asked.size() - width);
  std::vector<double> weights(width);
  for (std::size_t k = 0; k < width; ++k) {
    weights[k] = idf(containing[k]);
    askedWeight += weights[k];
  }

  std::vector<std::pair<double, std::size_t>> scored;
  for (std::size_t w = 0; w < windows.size(); ++w) {
    double score = 0;
    const double norm = kK1 * (1 - kB + kB * lengths[w] / averageLength);
    for (std::size_t k = 0; k < width; ++k) {
      const double tf = windowCounts[w * width + k];
      if (tf > 0) score += weights[k] * tf * (kK1 + 1) / (tf + norm);
    }
    if (score > 0) scored.emplace_back(score, w);
  }
  std::sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) {
    return a.first > b.first || (a.first == b.first && a.second < b.second);
  });
  // Neighbouring windows share sentences; each passage given is a different part of the text.
  std::vector<Window> chosen;
  std::vector<Passage> out;
  for (const auto& [score, w] : scored) {
    if (out.size() >= limit) break;
    const Window& window = windows[w];
    const bool overlaps = std::any_of(chosen.begin(), chosen.end(), [&](const Window& c) {
      return window.first < c.end && c.first < window.end;
    });
    if (overlaps) continue;
    chosen.push_back(window);
    const std::vector<Sentence> sentences(
        document.sentences.begin() + static_cast<std::ptrdiff_t>(window.first),
        document.sentences.begin() + static_cast<std::ptrdiff_t>(window.end));
    out.push_back({joinSentences(sentences), sentences.front().page,
                   askedWeight > 0 ? score / askedWeight : 0});
  }
  return out;
}

Answer answerFromDocument(const DocumentSentences& document, std::string_view question) {
  const auto passages = bestPassages(document, question, 1);
  Answer answer;
  if (passages.empty()) return answer;
  answer.relevance = passages.front().relevance;
  answer.page = passages.front().page;
  if (answer.relevance >= kFoundRelevance) {
    answer.found = true;
    answer.text = passages.front().text;
  }
  return answer;
}

}  // namespace pv::ai
