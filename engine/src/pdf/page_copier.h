#pragma once

#include <array>
#include <string>
#include <vector>

#include "pdf/mupdf_document.h"
#include "pv/bytes.h"

namespace pv::pdf {

// What a new document's information dictionary says besides the two dates `now`.
enum class NewInformation {
  Stamped,  // Producer and Creator are ours
  Blanked,  // Title, Author, Subject, Keywords, Producer and Creator are empty
};

// One page of a new document: page `pageIndex` of `source`, turned by `addedRotation`.
struct PageCopy {
  const MupdfDocument* source;
  int pageIndex;
  int addedRotation = 0;
};

// A new document of the given pages in order, written straight from the sources: each object
// a page needs is copied once, as its file spells it, with no document built in between.
// - Each page carries everything it references and the Resources, MediaBox, CropBox and Rotate
//   it inherits; document-level data stays behind, except the optional-content settings of
//   the layers the pages use, so that hidden layers stay hidden.
// - A reference to another page of the same source leads to that page's first copy, or reads as
//   null when the page is not copied, so a link never drags in a page that was left out. Links
//   to named destinations point at the copied page directly, or lose their destination.
// - The information dictionary is new (`information`, both dates `now`); a document without
//   pages gets one blank A4 page.
// Raises Error::Kind::InvalidArgument for a page outside its source, Encrypted for an encrypted
// source, Parse for damage.
Bytes writePageCopies(const std::vector<PageCopy>& pages, const std::string& now,
                      const std::array<unsigned char, 16>& fileId,
                      NewInformation information = NewInformation::Stamped);

// One page of a rewritten document: page `pageIndex`, shown at `rotation` degrees.
struct KeptPage {
  int pageIndex;
  int rotation;
};

// `source` written whole again, with the given pages in order as its page tree: everything
// the document holds besides (outline, named destinations, form, page labels, layers) stays.
// Pages not listed are left behind, and references to them read as null; a page listed twice
// becomes two page objects. The information dictionary keeps its entries and gets Producer and
// ModDate (`now`), Creator and CreationDate when absent.
// Raises Error::Kind::InvalidArgument for a page outside the source, Encrypted for an encrypted
// source, Parse for damage.
Bytes rewriteDocument(const MupdfDocument& source, const std::vector<KeptPage>& pages,
                      const std::string& now, const std::array<unsigned char, 16>& fileId);

}  // namespace pv::pdf
