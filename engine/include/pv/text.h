#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pv/bytes.h"
#include "pv/render.h"

namespace pv {

// One text item placed on the page, in pixels at the extraction scale from the top left.
// An item is a run of characters on one line of the engine's structured text that share font
// and size; the last item of a line ends the line.
struct TextSpan {
  std::string str;
  double left = 0;      // x of the item's origin
  double top = 0;       // baseline y minus the font size
  double width = 0;     // advance width
  double fontSize = 0;  // length of the second column of the combined matrix
  double angle = 0;     // atan2(b, a) of the combined matrix, radians
  std::string fontName;
  bool endsLine = false;
  // Where the glyphs lie along the baseline, measured from the origin: they start `inkStart`
  // pixels along it (negative when a right-to-left run begins at its right end) and run
  // `inkLength` pixels from there.
  double inkStart = 0;
  double inkLength = 0;
};

struct PageText {
  double width = 0;  // page size at the extraction scale, unrounded
  double height = 0;
  std::vector<TextSpan> spans;
  std::string text;  // item strings in order, a line feed after each item that ends a line
  // Font name → family ("serif", "sans-serif", "monospace") for the fonts used on the page.
  std::vector<std::pair<std::string, std::string>> styles;
};

struct TextExtraction {
  std::vector<PageText> pages;
  std::string fullText;  // page texts joined by a blank line
};

// Time limit of one whole extraction or find, from opening the document to its last page.
inline constexpr int kTextTimeLimitMs = 30000;

// Stops a text extraction or find running on another thread. One per call; cancel() may come
// before the call starts, while it runs, or after it ended, from any thread.
class TextCancel {
 public:
  void cancel();

  // For the engine: `abort` stops the page being read; it is called at once if cancel() already
  // came, and must stay callable until watch({}) clears it.
  void watch(std::function<void()> abort);

 private:
  std::mutex mutex_;
  bool cancelled_ = false;
  std::function<void()> abort_;
};

// How a text call opens the document and how long it may take.
struct TextOptions {
  std::optional<std::string> password;  // for an encrypted document
  int timeLimitMs = kTextTimeLimitMs;   // 0 or less: no limit
  TextCancel* cancel = nullptr;         // when given, stops the call early
  // When given, only these pages (zero-based) are read; the others come back with their size
  // and no text.
  std::optional<std::vector<int>> onlyPages;
};

// Every page's text at the scale that makes each page `width` pixels wide, with the text of
// form fields and annotations as they are drawn on the page. Raises PasswordNeeded or
// PasswordWrong for an encrypted document without the right password, Timeout ("text
// extraction timed out") when the time limit passes, Cancelled after options.cancel, Parse for a
// damaged file.
TextExtraction extractText(ByteView pdf, int width = 800, const TextOptions& options = {});

struct MatchBox {
  int page = 0;
  NormRect box;
};

// Where `term` occurs: literal, case-insensitive, never across lines, never in rotated text.
// Boxes are padded (2 px left and right, 1 px above and below at 800 px), clamped to the page,
// and sorted by page, then top, then left. An empty or blank term finds nothing without opening
// the document. Raises as extractText.
std::vector<MatchBox> findText(ByteView pdf, std::string_view term,
                               const TextOptions& options = {});

// The find rule applied to already extracted text (findText = extractText at 800 px + this).
std::vector<MatchBox> findInText(const TextExtraction& text, std::string_view term);

}  // namespace pv
