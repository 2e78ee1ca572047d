#pragma once

#include <array>

#include "pv/bytes.h"
#include "mupdf/context.h"

namespace pv::pdf {

struct WriteSettings {
  // The PDF version times ten; never written below 1.5, which object streams need.
  int version = 15;
  // The file identifier's changing half; the permanent half is kept when the trailer has one.
  std::array<unsigned char, 16> freshId{};
};

// Writes a MuPDF document anew, as a complete file: every object reachable from the trailer's
// /Root and /Info, the others in object streams of up to 100, streams and objects of a nonzero
// generation on their own, then a cross-reference stream. Object numbers are kept; numbers left
// unused become free entries. MuPDF 1.21 cannot write object streams, and qpdf's writer is too
// slow for the page operations, so this is ours. The document must not be encrypted.
Bytes writeWithObjectStreams(pdf_document* doc, const WriteSettings& settings);

// Reads every object reachable from the trailer, as the writer will, so that any repair MuPDF
// has to make happens now.
void readReachableObjects(pdf_document* doc);

}  // namespace pv::pdf
