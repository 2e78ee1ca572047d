/*
 * Crops pages by giving them a new CropBox computed from a rectangle in fractions of the displayed
 * page. For each page, cropPages asks the callback for a rectangle, skips it if absent or without
 * effect, reads the current box and rotation, and lets cropPageBox map the rectangle back to
 * unrotated page coordinates. An error on one page abandons the whole job, since saving comes
 * last.
 */
#include "pv/crop.h"

#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>

#include "ops/qpdf_guard.h"
#include "pdf/qpdf_document.h"
#include "pv/error.h"
#include "syntax/pdf_number.h"

namespace pv {
namespace {

constexpr double kWholeEdge = 0.001;
constexpr double kMinExtent = 0.02;

double clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

bool finite(const NormRect& r) {
  return std::isfinite(r.nx) && std::isfinite(r.ny) && std::isfinite(r.nw) && std::isfinite(r.nh);
}

// The page's current box, CropBox first, either one possibly inherited from the page tree.
PageBox currentBox(QPDFObjectHandle page, int index) {
  QPDFPageObjectHelper helper(page);
  auto box = helper.getAttribute("/CropBox", false);
  if (!box.isRectangle()) box = helper.getAttribute("/MediaBox", false);
  if (!box.isRectangle()) {
    throw Error(Error::Kind::Parse,
                "page " + std::to_string(index + 1) + " has no usable MediaBox");
  }
  const auto r = box.getArrayAsRectangle();
  const PageBox result{r.llx, r.lly, r.urx, r.ury};
  if (!std::isfinite(result.x0) || !std::isfinite(result.y0) || !std::isfinite(result.x1) ||
      !std::isfinite(result.y1)) {
    throw Error(Error::Kind::Parse, "page " + std::to_string(index + 1) + " has an unusable box");
  }
  return result;
}

QPDFObjectHandle boxArray(const PageBox& box) {
  auto array = QPDFObjectHandle::newArray();
  for (const double value : {box.x0, box.y0, box.x1, box.y1}) {
    array.appendItem(QPDFObjectHandle::newReal(pdf::formatReal(value)));
  }
  return array;
}

}  // namespace

// True for a rectangle covering the whole page within 0.001, and also for one under 0.02 of the
// page in width or height, so a tiny selection leaves the page as it was.
bool isNoopCrop(const NormRect& r) {
  const bool whole =
      r.nx <= kWholeEdge && r.ny <= kWholeEdge && r.nw >= 1 - kWholeEdge && r.nh >= 1 - kWholeEdge;
  return whole || r.nw < kMinExtent || r.nh < kMinExtent;
}

PageBox cropPageBox(const CropPage& page, const NormRect& rect) {
  // The box may name its corners in either order, so the lower left corner and the extents are
  // worked out here.
  const double bx = std::min(page.box.x0, page.box.x1);
  const double by = std::min(page.box.y0, page.box.y1);
  const double bw = std::fabs(page.box.x1 - page.box.x0);
  const double bh = std::fabs(page.box.y1 - page.box.y0);
  // Brings negative and large angles into 0 to 359: -90 becomes 270, 450 becomes 90.
  const int r = ((page.rotate % 360) + 360) % 360;

  // Edges of the rectangle as displayed: left, right, top and bottom (downward).
  const double L = clamp01(rect.nx);
  // The sum is clamped, not the width, so a rectangle from 0.8 with width 0.5 ends at the page
  // edge.
  const double R = clamp01(rect.nx + rect.nw);
  const double T = clamp01(rect.ny);
  const double D = clamp01(rect.ny + rect.nh);

  // The same edges on the unrotated box, x from the left and y upward from the bottom. At 90 the
  // displayed page is the box turned a quarter clockwise, so the displayed top is the box's left.
  double x0, x1, y0, y1;
  switch (r) {
    case 90:
      // On a 600 by 800 box, a rectangle at 0.25, 0.1 sized 0.5 by 0.2 gives x from 0.1 to 0.3 and
      // y from 0.25 to 0.75, that is 60 to 180 and 200 to 600.
      x0 = T;
      x1 = D;
      y0 = L;
      y1 = R;
      break;
    case 180:
      x0 = 1 - R;
      x1 = 1 - L;
      y0 = T;
      y1 = D;
      break;
    case 270:
      x0 = 1 - D;
      x1 = 1 - T;
      y0 = 1 - R;
      y1 = 1 - L;
      break;
    // Also takes angles that are not multiples of 90. Only y flips, because the rectangle counts
    // downward and PDF upward.
    default:
      x0 = L;
      x1 = R;
      y0 = 1 - D;
      y1 = 1 - T;
      break;
  }
  return {bx + x0 * bw, by + y0 * bh, bx + x1 * bw, by + y1 * bh};
}

Bytes cropPages(ByteView input, const std::function<std::optional<NormRect>(int)>& rectFor) {
  const pdf::ClassicNumbers numbers;
  return ops::qpdfErrorsAsParse([&] {
    auto pdf = pdf::load(input, pdf::LoadMode::Strict);
    const auto& pages = pdf->getAllPages();
    for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
      const auto rect = rectFor ? rectFor(i) : std::nullopt;
      if (!rect) continue;
      // Must precede the isNoopCrop test: comparisons with NaN are false, so a NaN rectangle would
      // pass as a real crop.
      if (!finite(*rect)) {
        throw Error(Error::Kind::InvalidArgument,
                    "the crop rectangle for page " + std::to_string(i + 1) + " is not a number");
      }
      if (isNoopCrop(*rect)) continue;
      QPDFObjectHandle page = pages[static_cast<std::size_t>(i)];
      const CropPage current{currentBox(page, i), pdf::currentRotation(page)};
      const PageBox box = cropPageBox(current, *rect);
      // Set on the page itself, so it overrides an inherited CropBox. The MediaBox and the content
      // stay, so what lies outside is hidden, not removed.
      page.replaceKey("/CropBox", boxArray(box));
    }
    pdf::stampProducerAndDates(*pdf);
    return pdf::save(*pdf);
  });
}

}  // namespace pv
