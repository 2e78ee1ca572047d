#pragma once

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

// Every page's text at the scale that makes each page `width` pixels wide.
TextExtraction extractText(ByteView pdf, int width = 800);

struct MatchBox {
  int page = 0;
  NormRect box;
};

// Where `term` occurs: literal, case-insensitive, never across lines, never in rotated text.
// Boxes are padded (2 px left and right, 1 px above and below at 800 px), clamped to the page,
// and sorted by page, then top, then left. An empty or blank term finds nothing.
std::vector<MatchBox> findText(ByteView pdf, std::string_view term);

// The find rule applied to already extracted text (findText = extractText at 800 px + this).
std::vector<MatchBox> findInText(const TextExtraction& text, std::string_view term);

}  // namespace pv
