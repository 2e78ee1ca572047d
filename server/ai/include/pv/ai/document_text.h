#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pv/bytes.h"
#include "pv/text.h"

namespace pv::ai {

// A sentence of the document's running text, as the page has it (lines joined by spaces, words
// split at a line end joined again).
struct Sentence {
  std::string text;
  int page = 0;   // zero-based
  int block = 0;  // paragraph (or heading) number, counted across the document
};

struct DocumentSentences {
  int pageCount = 0;
  std::vector<Sentence> sentences;
};

// A document that cannot be summarised or questioned: `sentence()` is for the person who sent
// it, what() is the cause for the log.
class Refusal : public std::runtime_error {
 public:
  Refusal(std::string sentence, const std::string& cause)
      : std::runtime_error(cause), sentence_(std::move(sentence)) {}
  const std::string& sentence() const { return sentence_; }

 private:
  std::string sentence_;
};

inline constexpr std::string_view kNoTextSentence =
    "This PDF has no text to read. If it’s a scanned document, run OCR on it first, then try "
    "again.";
inline constexpr std::string_view kPasswordSentence =
    "This PDF is password-protected. Unlock it first, then try again.";
inline constexpr std::string_view kUnreadableSentence = "This file couldn’t be read as a PDF.";
inline constexpr std::string_view kTooLongSentence =
    "Reading this document took too long. Try a smaller part of it.";

// How long reading a whole document's text may take on the server; a 1,000-page manual takes a
// few seconds.
inline constexpr int kReadTimeLimitMs = 120000;

// The running text of a PDF as sentences in reading order. Lines repeated at the top or bottom
// of several pages (running heads, footers, page numbers) and rotated margin text are left out;
// headings become sentences of their own. Raises Refusal for a document with no text, an
// encrypted, damaged or too slow one.
DocumentSentences readSentences(ByteView pdf);

// The same from already extracted pages.
DocumentSentences sentencesFromPages(const std::vector<PageText>& pages);

// `text` without its leading and trailing white space.
std::string trimmed(std::string_view text);

// Splits one paragraph into sentences at ".", "!" or "?" followed by a space and a capital
// letter, digit or opening quote, except after abbreviations ("e.g.", "Fig.") and initials.
std::vector<std::string> splitSentences(std::string_view paragraph);

}  // namespace pv::ai
