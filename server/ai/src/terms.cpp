/*
 * Reduces text to the terms that searching and scoring compare: lower-case English stems without
 * function words. The text is decoded from UTF-8 one code point at a time, symbols and spaces end
 * a word, and each finished word is filtered and then stemmed. Every TermReader owns one stemmer
 * that its calls share, so one reader must not be used by two threads at once.
 */
#include "pv/ai/terms.h"

#include <libstemmer.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

namespace pv::ai {

namespace {

// Function words and the question words people type ("how do I…"), sorted for binary search.
constexpr std::array<std::string_view, 139> kStopWords = {
    "a",      "about",  "above", "after",   "again",   "against", "all",    "also",    "am",
    "an",     "and",    "any",   "are",     "as",      "at",      "be",     "because", "been",
    "before", "being",  "below", "between", "both",    "but",     "by",     "can",     "could",
    "did",    "do",     "does",  "doing",   "done",    "down",    "during", "each",    "else",
    "etc",    "few",    "for",   "from",    "further", "get",     "gets",   "had",     "has",
    "have",   "having", "he",    "her",     "here",    "hers",    "him",    "his",     "how",
    "i",      "ie",     "if",    "in",      "into",    "is",      "it",     "its",     "itself",
    "just",   "may",    "me",    "might",   "more",    "most",    "much",   "must",    "my",
    "no",     "nor",    "not",   "of",      "off",     "on",      "once",   "one",     "only",
    "or",     "other",  "our",   "ours",    "out",     "over",    "own",    "same",    "shall",
    "she",    "should", "so",    "some",    "such",    "than",    "that",   "the",     "their",
    "theirs", "them",   "then",  "there",   "these",   "they",    "this",   "those",   "through",
    "to",     "too",    "under", "until",   "up",      "upon",    "us",     "use",     "used",
    "using",  "very",   "was",   "we",      "were",    "what",    "when",   "where",   "whether",
    "which",  "while",  "who",   "whom",    "why",     "will",    "with",   "within",  "would",
    "yes",    "you",    "your",  "yours"};

// Non-ASCII characters count as letters except the spaces, quotes, dashes, bullets, arrows and
// other symbols that PDFs put between words.
bool separatesWords(char32_t c) {
  // In ASCII only letters and digits build words, so "mime-type" and "mime_type" both give two.
  if (c < 0x80) {
    return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
  }
  return c <= 0xBF || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x2BFF) ||
         (c >= 0x3000 && c <= 0x303F) || (c >= 0xE000 && c <= 0xF8FF) || c == 0xFEFF || c == 0xFFFD;
}

// The code point starting at text[at] and its length in bytes; a malformed sequence is one
// byte of U+FFFD.
std::pair<char32_t, std::size_t> codePointAt(std::string_view text, std::size_t at) {
  // `at` must lie inside the text, as the first byte is read unchecked.
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1};
  // The lead byte tells the length. A continuation byte (0x80 to 0xBF) cannot start a character
  // and gets 0.
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  // Advancing by a single byte lets reading resume at the next good character, and U+FFFD itself
  // separates words.
  if (length == 0 || at + length > text.size()) return {0xFFFD, 1};
  // Drops the length bits of the lead byte. For C3 A9 the mask is 0x1F, leaving 3; the next byte
  // adds 0x29, giving 0xE9.
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
    c = (c << 6) | (next & 0x3F);
  }
  return {c, length};
}

}  // namespace

struct TermReader::Stemmer {
  sb_stemmer* handle = nullptr;
};

TermReader::TermReader() : stemmer_(std::make_unique<Stemmer>()) {
  stemmer_->handle = sb_stemmer_new("english", "UTF_8");
  // Past this point the handle is never null, so the other methods use it unchecked.
  if (stemmer_->handle == nullptr) throw std::runtime_error("the English stemmer is missing");
}

TermReader::~TermReader() { sb_stemmer_delete(stemmer_->handle); }

// Expects lower case, as the list has no capitals. Entries must stay sorted or the binary search
// will miss some.
bool isStopWord(std::string_view word) {
  return std::binary_search(kStopWords.begin(), kStopWords.end(), word);
}

// Repeats and order are kept, so callers can count how often a term occurs. Stop words are removed
// before stemming because the list holds whole words, not stems.
std::vector<std::string> TermReader::terms(std::string_view text) {
  std::vector<std::string> out;
  std::string word;
  const auto flush = [&] {
    if (word.empty()) return;
    // A single letter or digit says nothing about a topic.
    if (word.size() > 1 && !isStopWord(word)) {
      // The result sits in the stemmer's own buffer, which the next call overwrites, so it is
      // copied at once.
      const sb_symbol* stem =
          sb_stemmer_stem(stemmer_->handle, reinterpret_cast<const sb_symbol*>(word.data()),
                          static_cast<int>(word.size()));
      if (stem != nullptr) {
        out.emplace_back(reinterpret_cast<const char*>(stem),
                         static_cast<std::size_t>(sb_stemmer_length(stemmer_->handle)));
      } else {
        out.push_back(word);
      }
    }
    word.clear();
  };
  for (std::size_t at = 0; at < text.size();) {
    const auto [c, length] = codePointAt(text, at);
    if (separatesWords(c)) {
      flush();
    } else if (c >= 'A' && c <= 'Z') {
      // Only ASCII capitals are lowered; other characters are added byte for byte.
      word += static_cast<char>(c - 'A' + 'a');
    } else {
      word.append(text.substr(at, length));
    }
    at += length;
  }
  // The last word has no separator after it to end it.
  flush();
  return out;
}

}  // namespace pv::ai
