#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pv/bytes.h"

namespace pv {

// Marks drawn onto every page, laid out on the page as the viewer shows it: its visible box (the
// CropBox within the MediaBox, either possibly inherited) turned upright by its /Rotate. w and h
// are that page's width and height and positions are measured from its lower-left corner; one
// cm places the marks on the page. The existing content is wrapped in q … Q, each mark is its
// own q … Q text object in a new content stream after it, and text is Helvetica
// (Helvetica-Bold for the stamp) as a standard 14 font with /WinAnsiEncoding, one font object
// per document. A character outside WinAnsiEncoding raises Error::Kind::InvalidArgument; a
// document without a page tree, or a page without a usable MediaBox, raises
// Error::Kind::Parse. Load, stamping and saving follow the assembly operations (pv/assembly.h):
// strict unless said otherwise.

struct BatesOptions {
  std::string prefix = {};  // trimmed of surrounding white space before use
  double digits = 6;        // floored and clamped to 1…12
  double start = 1;         // floored and raised to at least 0
};

struct BatesResult {
  Bytes bytes;
  long long next = 0;  // start + number of pages: where the next document continues
};

// A stamp's box on one page, in points: `lines` of Helvetica-Bold at `size`, the box's lower-left
// corner (x, y), its size, the line pitch and the inner margins.
struct StampLayout {
  std::vector<std::string> lines;  // UTF-8, upper case
  double size = 0;
  double x = 0;
  double y = 0;
  double boxW = 0;
  double boxH = 0;
  double lineH = 0;
  double padX = 0;
  double padY = 0;
};

// `text` across the middle of every page at 45°, grey at 35% fill opacity, sized by
// fitWatermarkSize. Strict. An empty text raises Error::Kind::InvalidArgument.
Bytes addWatermark(ByteView pdf, std::string_view text);

// "{i} / {n}" centred 18 pt above the bottom of every page, Helvetica 10. Strict.
Bytes addPageNumbers(ByteView pdf);

// batesLabel(prefix, start + i, digits) at the bottom right of page i. Strict.
BatesResult addBatesNumbers(ByteView pdf, const BatesOptions& options);

// The text, trimmed and in upper case ("CONFIDENTIAL" when blank), in a red box at the top right
// of every page, laid out by layoutStamp. Lenient: an owner-restricted document is stamped and
// keeps its encryption.
Bytes addStamp(ByteView pdf, std::string_view text);

// The prefix, then max(0, number) in decimal left-padded with "0" to `digits` (clamped to 1…12)
// characters; a longer number is written in full.
std::string batesLabel(std::string_view prefix, long long number, int digits);

// The largest whole size from 48 down to 10 at which the Helvetica text is no wider than 0.9 of
// the page's diagonal; 10 when even that is too wide.
int fitWatermarkSize(std::string_view text, double w, double h);

// Where the stamp goes on a w × h page.
StampLayout layoutStamp(std::string_view text, double w, double h);

// The text broken into lines no wider than `limit` in Helvetica-Bold at `size`: at white space,
// and between characters for a word wider than the limit on its own. Words of a wrapped line are
// joined by single spaces; the whole text is one line when nothing was closed.
std::vector<std::string> wrapStampText(std::string_view text, double size, double limit);

}  // namespace pv
