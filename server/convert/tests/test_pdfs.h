#pragma once

// Small PDFs made in the tests, so each shows exactly what it is about.
#include <string>
#include <vector>

#include "pv/bytes.h"

namespace pv::convert::test {

// A line of Helvetica text at (x, y) points from the page's top left, `size` points high.
struct Placed {
  double x = 72;
  double y = 72;
  double size = 12;
  std::string text;
};

// One page per entry, 612 × 792 points (US Letter), each with its texts.
Bytes textPdf(const std::vector<std::vector<Placed>>& pages);

// The pages of `pdf` as pictures only (drawn at `dpi`): a scan, with no text to find.
Bytes scannedPdf(const Bytes& pdf, int dpi);

// A file that starts like a PDF and then is not one.
Bytes damagedPdf();

// Every entry name of a zip archive, in order.
std::vector<std::string> zipEntryNames(const Bytes& zip);

std::string asText(const Bytes& bytes);

}  // namespace pv::convert::test
