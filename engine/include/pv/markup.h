#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pv/bytes.h"

namespace pv {

// A point of a pen stroke or a highlight: fractions of the page as the viewer shows it, from
// its top-left corner.
struct MarkupPoint {
  double nx = 0;
  double ny = 0;
};

// One thing the markup editor writes into a page. Positions and sizes are fractions of the page
// as the viewer shows it (its visible box, upright by its /Rotate), from the top left; `size` is
// in points.
struct MarkupRecord {
  enum class Kind { Text, Image, Draw, Highlight };
  Kind kind = Kind::Text;
  int page = 0;  // zero-based
  // Text: the top-left corner of the text. Image: its rectangle.
  double nx = 0;
  double ny = 0;
  double nw = 0;
  double nh = 0;
  std::string text;                 // Text: UTF-8; lines broken at line breaks
  double size = 0;                  // Text: font size; Draw, Highlight: line width
  std::string color;                // "#rgb" or "#rrggbb"; Text, Draw, Highlight
  std::string family;               // Text: "helvetica" (also when empty), "times" or "courier"
  std::string dataUrl;              // Image: PNG when it starts with "data:image/png", else JPEG
  std::vector<MarkupPoint> points;  // Draw, Highlight: the polyline
};

// The markup records of the host command and the command-line tool: a JSON array of objects
// with "kind" ("text", "image", "draw" or "highlight") and the fields above under their own
// names ("page", "nx", …, "dataUrl"), points as {"nx", "ny"} (or {"x", "y"}). An "id" is
// ignored. Raises Error::Kind::InvalidArgument for text that is not such an array, an unknown
// kind, or a field missing or of the wrong type.
std::vector<MarkupRecord> parseMarkupRecords(std::string_view json);

// The records drawn over the pages they name, in order, each exactly where the viewer showed it
// and upright as shown; records naming no page of the document are skipped. The page's own
// content is wrapped in q … Q and each record is its own q … Q in a new content stream after
// it:
// - text: the standard 14 font of its family (Helvetica, Times-Roman, Courier, one font object
//   per family per document) with /WinAnsiEncoding at `size` points, the first baseline `size`
//   below (nx, ny), further lines 1.2 × size apart; blank text draws nothing;
// - image: decoded from the data URL's base64 (other characters skipped) and stretched over its
//   rectangle; a PNG's alpha becomes a soft mask;
// - draw and highlight: one stroked polyline through the points, `size` points wide with butt
//   ends and round joins, highlight at 0.35 opacity through an ExtGState; one point draws
//   nothing.
// Strict load; stamping and saving as the assembly operations (pv/assembly.h). Raises
// Error::Kind::InvalidArgument for a text character outside WinAnsiEncoding, a colour that is
// not "#rgb" or "#rrggbb", a family not listed, or a size that is not a positive number; Parse
// for a damaged document or image.
Bytes applyMarkup(ByteView pdf, const std::vector<MarkupRecord>& records);

}  // namespace pv
