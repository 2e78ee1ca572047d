#pragma once

#include <array>
#include <string>
#include <vector>

#include "pdf/mupdf_document.h"
#include "pv/bytes.h"

namespace pv::pdf {

// One page of a new document: page `pageIndex` of `source`, turned by `addedRotation`.
struct PageCopy {
  const MupdfDocument* source;
  int pageIndex;
  int addedRotation = 0;
};

// A new document of the given pages in order, written straight from the sources: each object
// a page needs is printed once, renumbered, with no document built in between.
// - Each page carries everything it references and the Resources, MediaBox, CropBox and Rotate
//   it inherits, and loses its /Parent; nothing at document level comes along.
// - A reference to another page of the same source leads to that page's first copy, or reads as
//   null when the page is not copied, so a link never drags in a page that was left out.
// - The information dictionary is new (Producer, Creator, both dates `now`); a document
//   without pages gets one blank A4 page.
// Raises Error::Kind::InvalidArgument for a page outside its source, Parse for damage.
Bytes writePageCopies(const std::vector<PageCopy>& pages, const std::string& now,
                      const std::array<unsigned char, 16>& fileId);

}  // namespace pv::pdf
