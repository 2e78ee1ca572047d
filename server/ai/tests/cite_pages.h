#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace pv::ai::test {

// The app's rule for the pages an answer came from, as it applies it to the server's answer:
// keywords are runs of at least 4 characters a–z and 0–9 of the lower-cased answer, without its
// stop words, each once; a page scores how many keywords occur in its lower-cased text; pages
// reaching max(2, ⌈best / 2⌉) are cited, best first, three at most, in page order.
inline std::vector<int> citePages(const std::string& answer,
                                  const std::vector<std::string>& pages) {
  static const std::vector<std::string> stopWords = {
      "this",  "that",   "with",  "from",    "have",  "which", "their", "there", "about", "would",
      "could", "should", "these", "those",   "other", "into",  "than",  "then",  "them",  "they",
      "were",  "been",   "being", "also",    "such",  "when",  "what",  "where", "your",  "yours",
      "will",  "shall",  "each",  "because", "while", "does",  "done"};
  const auto lower = [](std::string text) {
    for (auto& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
  };
  std::vector<std::string> keywords;
  std::string run;
  const auto flush = [&] {
    if (run.size() >= 4 && std::find(stopWords.begin(), stopWords.end(), run) == stopWords.end() &&
        std::find(keywords.begin(), keywords.end(), run) == keywords.end()) {
      keywords.push_back(run);
    }
    run.clear();
  };
  for (const char c : lower(answer)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      run += c;
    } else {
      flush();
    }
  }
  flush();
  if (keywords.empty() || pages.empty()) return {};
  std::vector<std::pair<int, int>> scores;  // score, page
  int best = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const std::string text = lower(pages[p]);
    int score = 0;
    for (const auto& keyword : keywords) score += text.find(keyword) != std::string::npos;
    scores.emplace_back(score, static_cast<int>(p));
    best = std::max(best, score);
  }
  if (best < 2) return {};
  const int threshold = std::max(2, static_cast<int>(std::ceil(0.5 * best)));
  std::stable_sort(scores.begin(), scores.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<int> cited;
  for (const auto& [score, page] : scores) {
    if (score >= threshold && cited.size() < 3) cited.push_back(page);
  }
  std::sort(cited.begin(), cited.end());
  return cited;
}

}  // namespace pv::ai::test
