#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pv/bytes.h"
#include "pv/layout.h"

namespace pv {

// One retyped word or phrase, in the units of the edit layout (points from the top-left of the
// page as shown).
struct TextEditRecord {
  int page = 0;  // zero-based
  double x0 = 0;
  double x1 = 0;
  std::optional<double> maxWidth;  // carried for the caller; the drawing does not use it
  double top = 0;
  double bottom = 0;
  double size = 0;
  std::optional<std::string> color;  // the word's colour, "#rgb" or "#rrggbb"
  std::string font;                  // the word's font key
  std::string text;                  // UTF-8; empty: the word is only covered
  std::optional<std::string> bg;     // background colour; none means white
};

// A layout font as the client keeps it: `css` is the family list it displays with (a private
// family name for a loaded program, then the substitute), `bytes` the decoded program when it is
// loadable.
struct LayoutFont {
  std::string css;
  std::string substituteCss;
  bool loadable = false;
  Bytes bytes;
  bool bold = false;
  bool italic = false;
};

using LayoutFonts = std::map<std::string, LayoutFont, std::less<>>;

// The layout fonts made from an edit layout's font descriptions, as the client makes them; with
// no web view to register programs in, `css` is the substitute list.
LayoutFonts layoutFontsOf(const EditLayout& layout);

// Text edit records from a JSON list of objects with the fields above under their own names
// ("maxWidth", "color" and "bg" may be missing or null). Raises Error::Kind::InvalidArgument
// for text that is not such a list or a field of the wrong type.
std::vector<TextEditRecord> parseTextEditRecords(std::string_view json);

// Layout fonts from a JSON object mapping font keys to font descriptions as the edit layout
// gives them ("substitute", "loadable", "data" in base64, "bold", "italic"), each optionally
// with the "css" the client displays with. Raises Error::Kind::InvalidArgument for anything
// else.
LayoutFonts parseLayoutFonts(std::string_view json);

// The colour to draw text of `colour` with over `background` ("#rgb" or "#rrggbb"): the colour
// itself when its contrast with the background is at least 2.2, else "#111827" on a background
// lighter than half (relative luminance) and "#ffffff" on a darker one. Without a colour, that
// choice is made directly. A colour that does not parse counts as "#000000".
std::string readableColour(const std::optional<std::string>& colour, const std::string& background);

// The standard 14 font that stands in for a font called `name` displayed with the CSS family
// list `css`: Courier, Times or Helvetica by the words in either (monospaced wins over serif),
// in its bold, italic or bold-italic face. Returns the PostScript name ("Times-BoldItalic").
const char* pickStandardFont(std::string_view name, std::string_view css);

// The document with each record's words retyped. The characters whose cells are centred in a
// record's box x0 … x1 by top … bottom are taken out of the page's content, so the old words are
// neither shown, found nor copied any more. Then on every page, first each record's rectangle
// x0 − 1 … x1 + 1 by top − 1 … bottom + 1 is filled with its background (white when none), then
// each record's text is drawn from x0 with its baseline 0.82 × size below top, at `size` points,
// in `readableColour` of its colour against its background. A record whose font key has a
// loadable program with a glyph for every character is drawn in that program, embedded once per
// key as a subset of the glyphs used, with a ToUnicode map so the text stays searchable; other
// text is drawn in `pickStandardFont` of the key and the font's css, and in Helvetica when that
// fails. Records for pages the document does not have are skipped. Strict load; stamping and
// saving as the assembly operations. Raises Error::Kind::InvalidArgument for text that no font
// here can draw (a character outside WinAnsiEncoding and the program), a colour that is not
// "#rgb" or "#rrggbb", or a size or position that is not a finite number (size must be
// positive); Parse for a damaged document.
Bytes applyTextEdits(ByteView pdf, const std::vector<TextEditRecord>& records,
                     const LayoutFonts& fonts);

}  // namespace pv
