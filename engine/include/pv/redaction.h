#pragma once

#include <vector>

#include "pv/bytes.h"

namespace pv {

// A black box over a page as the viewer shows it: page index (zero-based) and fractions of the
// displayed width and height from the top left.
struct RedactionBox {
  int page = 0;
  double nx = 0;
  double ny = 0;
  double nw = 0;
  double nh = 0;
};

// Rendering of a redacted page: 2 pixels per point, lowered so that the picture holds at most
// this many pixels.
inline constexpr double kRedactionPixelsPerPoint = 2;
inline constexpr long long kRedactionMaxPixels = 4000000;

// A new document of the source's pages in order. A page without boxes is copied as it is, with
// everything it references. A page with boxes becomes a picture: drawn by the renderer at
// kRedactionPixelsPerPoint (less for a page that would exceed kRedactionMaxPixels), each box
// filled opaque black one pixel beyond its edges, on a page of the size the viewer shows
// (crop box, rotation applied) with no /Rotate, that shows nothing but that picture. Only pages
// come along: nothing of the source's catalogue (outline, form, names, scripts, attachments,
// metadata stream); the information dictionary has Title, Author, Subject, Keywords, Producer
// and Creator empty. Boxes naming no page of the document are ignored. Pages are drawn one
// after another, so memory follows the largest page, not the document's length.
// Raises Error::Kind::Encrypted for an encrypted source, Timeout when a page takes longer to draw
// than kRenderTimeLimitMs, Parse for damage.
Bytes redactPages(ByteView pdf, const std::vector<RedactionBox>& boxes);

// What verifyRedaction found on the pages that had boxes.
struct RedactionCheck {
  bool passed = false;  // no text span, no stray image and no annotation
  int spans = 0;        // text spans extracted as find reads text (800 px wide)
  // Anything but the page picture that draws or could: images drawn beyond one (inline ones
  // and those of patterns and annotations too), image objects listed beyond one, form objects
  // and patterns.
  int strayImages = 0;
  int annotations = 0;
};

// Checks a redactPages result against the boxes it was made with: the pages that had boxes must
// carry no text at all, and beyond that no image but their one page picture and no annotation.
// With no boxes the check passes at once. Raises as extractText.
RedactionCheck verifyRedaction(ByteView pdf, const std::vector<RedactionBox>& boxes);

}  // namespace pv
