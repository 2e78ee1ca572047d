#pragma once

#include <functional>
#include <optional>

#include "pv/bytes.h"
#include "pv/render.h"

namespace pv {

// A box in PDF points: lower-left (x0, y0), upper-right (x1, y1).
struct PageBox {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
};

// What a crop starts from on one page: its current box (the CropBox, else the MediaBox, either
// possibly inherited) and its /Rotate (possibly inherited, 0 when there is none).
struct CropPage {
  PageBox box;
  int rotate = 0;
};

// Whether cropping to `rect` leaves a page as it is: the rectangle covers the whole page (within
// 0.001), or is thinner than 0.02 of it in either direction.
bool isNoopCrop(const NormRect& rect);

// The new CropBox for `rect`, a rectangle on the page as displayed (after its rotation). The
// rectangle's edges are clamped to the page; the box is normalised first, so its corners may
// come in any order.
PageBox cropPageBox(const CropPage& page, const NormRect& rect);

// Sets the CropBox of every page i for which `rectFor(i)` gives a rectangle that is not a no-op;
// MediaBox, the other boxes and the content stay. Strict. A rectangle with a value that is not
// a finite number raises Error::Kind::InvalidArgument.
Bytes cropPages(ByteView pdf, const std::function<std::optional<NormRect>(int)>& rectFor);

}  // namespace pv
