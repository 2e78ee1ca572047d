#pragma once

#include <map>
#include <string>
#include <vector>

#include "pv/bytes.h"
#include "pv/text.h"

namespace pv {

// One word printed on a page. Lengths are in points from the top-left corner of the page as the
// viewer shows it (its crop box, turned upright by /Rotate).
struct LayoutWord {
  std::string text;  // UTF-8, ligatures spelled out
  double x0 = 0;     // left edge
  double x1 = 0;     // right edge
  double top = 0;     // the baseline less 0.82 × size, where retyped text expects the top
  double bottom = 0;  // lower edge of the glyphs (the font's descent)
  double size = 0;    // font size in points, as the word is drawn
  std::string color;  // "#rrggbb"
  std::string font;   // key into EditLayout::fonts
};

struct LayoutPage {
  double width = 0;  // page size as shown, in points
  double height = 0;
  std::vector<LayoutWord> words;  // reading order; the index is the word's identity
};

// A font the words use. `substitute` is a CSS family list of the same kind (serif, sans-serif or
// monospace) to show the text with when the program itself cannot be used.
struct LayoutFontDescription {
  std::string substitute;
  bool bold = false;
  bool italic = false;
  // The embedded program when it is TrueType or OpenType with the tables a web view needs to
  // draw it from Unicode text; empty (and `loadable` false) for Type 1, bare CFF, Type 3, fonts
  // that are not embedded and programs without a Unicode character map.
  bool loadable = false;
  Bytes data;
};

// What the text editor works on: every word of every page, and the fonts they use by key.
struct EditLayout {
  std::vector<LayoutPage> pages;
  std::map<std::string, LayoutFontDescription> fonts;
};

// Every word of every page in reading order, read from the page's own content (annotations and
// form fields are not part of it, so they are not offered for retyping). Words are split at
// white space within MuPDF's lines; each takes the size, colour and font of its first character.
// Only text running left to right along the page as shown is listed: turned or vertical text
// cannot be retyped in place. A font's key is its name in the document, with a "#" and part of
// its program's digest added when another program already goes by that name. Honours
// options.password, timeLimitMs, cancel and onlyPages (other pages come back with their size and
// no words). Raises as extractText.
EditLayout editLayout(ByteView pdf, const TextOptions& options = {});

// The layout as the JSON text the client reads: {"pages": [{"width", "height", "words": [{"text",
// "x0", "x1", "top", "bottom", "size", "color", "font"}]}], "fonts": {KEY: {"substitute", "bold",
// "italic", "loadable", "data"}}}, lengths rounded to 1/1000 point and `data` in base64 (only
// when loadable).
std::string editLayoutJson(const EditLayout& layout);

}  // namespace pv
