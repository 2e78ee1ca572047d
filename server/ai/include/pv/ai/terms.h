#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pv::ai {

// Turns text into the terms that ranking compares: lower-cased words, English stop words left
// out, each reduced to its stem ("installing", "installed" and "installs" all become "instal").
// A word is a run of ASCII letters and digits, or of any non-ASCII characters with them, so
// words of other scripts stay whole. One per thread: the stemmer keeps state between calls.
class TermReader {
 public:
  TermReader();
  ~TermReader();
  TermReader(const TermReader&) = delete;
  TermReader& operator=(const TermReader&) = delete;

  // The terms of `text` in order, repeats kept.
  std::vector<std::string> terms(std::string_view text);

 private:
  struct Stemmer;
  std::unique_ptr<Stemmer> stemmer_;
};

// Whether `word` (lower case) is an English stop word that carries no topic.
bool isStopWord(std::string_view word);

}  // namespace pv::ai
