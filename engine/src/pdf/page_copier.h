#pragma once

#include <memory>
#include <vector>

#include "pdf/mupdf_document.h"

namespace pv::pdf {

// One page of a new document: page `pageIndex` of `source`, turned by `addedRotation`.
struct PageCopy {
  const MupdfDocument* source;
  int pageIndex;
  int addedRotation = 0;
};

// A new document of the given pages in order. Each page carries everything it references and
// the Resources, MediaBox, CropBox and Rotate it inherits, loses its /Parent, and nothing at
// document level comes along. A reference to another page of the same source leads to that
// page's first copy, or reads as null when the page is not copied, so a link never drags in a
// page that was left out. The sources must outlive the call; nothing of them is kept.
// Raises Error::Kind::InvalidArgument for a page outside its source.
std::unique_ptr<MupdfDocument> copyPages(const std::vector<PageCopy>& pages);

}  // namespace pv::pdf
