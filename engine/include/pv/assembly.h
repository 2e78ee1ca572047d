#pragma once

#include <ctime>
#include <functional>
#include <vector>

#include "pv/bytes.h"

namespace pv {

// One page of a rebuild: page `pageIndex` (0-based) of source `fileIndex`, turned by `rotation`
// degrees (a multiple of 90) on top of its own rotation.
struct PageRef {
  int fileIndex = 0;
  int pageIndex = 0;
  int rotation = 0;
};

// Every operation below takes complete PDFs and returns a complete new PDF; it never changes its
// inputs. "Strict" operations refuse an encrypted input (Error::Kind::Encrypted); "lenient" ones
// open it when it needs no user password and keep its encryption in the result. Damaged input
// raises Error::Kind::Parse; indices outside the document raise Error::Kind::InvalidArgument.
// Results carry Producer/ModDate stamps (Creator/CreationDate when absent), are written whole,
// with object streams and a cross-reference stream.

// The number of pages. Strict.
int countPages(ByteView pdf);

// All pages of every input, in order, in one new document. Strict.
Bytes mergePdfs(const std::vector<ByteView>& pdfs);

// The listed pages (0-based, in the list's order; repeats allowed) in a new document. Strict.
Bytes extractPages(ByteView pdf, const std::vector<int>& indices);
// The same, with the list chosen once the page count is known, so the source is read once.
Bytes extractSelectedPages(ByteView pdf,
                           const std::function<std::vector<int>(int pageCount)>& choose);

// All pages from last to first in a new document. Lenient.
Bytes reversePages(ByteView pdf);

// A new document of the referenced pages in order, each source opened once. Strict.
Bytes rebuildPages(const std::vector<ByteView>& sources, const std::vector<PageRef>& refs);

// The same document with `angle` (90, 180 or 270) added to every page's rotation. Strict.
Bytes rotateAllPages(ByteView pdf, int angle);

// A page's new /Rotate: (current + added) % 360, keeping the sign of the sum.
int addRotation(int current, int added);

}  // namespace pv
