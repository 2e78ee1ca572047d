// Changes to every page: marks, crop, compression.
#include "cli.h"

#include <algorithm>
#include <cstdio>

#include "pv/assembly.h"
#include "pv/compress.h"
#include "pv/crop.h"

namespace pv::cli {

// Each command here turns one input document into one output file. need() has to run first, since
// the lines after it dereference o.files[0] and *o.output without a test of their own. The engine
// call builds the whole result in memory before writeFile starts, so an engine exception leaves
// the output untouched.
int watermarkCommand(const Options& o) {
  need(o, Files::One, true);
  if (!o.text || o.text->empty()) throw UsageError("watermark needs -t TEXT");
  writeFile(*o.output, pv::addWatermark(readFile(o.files[0]), *o.text));
  return 0;
}

int numberCommand(const Options& o) {
  need(o, Files::One, true);
  writeFile(*o.output, pv::addPageNumbers(readFile(o.files[0])));
  return 0;
}

int batesCommand(const Options& o) {
  need(o, Files::One, true);
  const auto result = pv::addBatesNumbers(readFile(o.files[0]), o.bates);
  writeFile(*o.output, result.bytes);
  // Comes after the write, so no number is printed when writeFile throws.
  std::printf("next: %lld\n", result.next);
  return 0;
}

int stampCommand(const Options& o) {
  need(o, Files::One, true);
  // A missing text goes on as an empty string, where watermarkCommand refuses it.
  writeFile(*o.output, pv::addStamp(readFile(o.files[0]), o.text.value_or("")));
  return 0;
}

int cropCommand(const Options& o) {
  need(o, Files::One, true);
  if (!o.box) throw UsageError("crop needs --box NX,NY,NW,NH");
  if (pv::isNoopCrop(*o.box)) {
    throw UsageError("the box covers the whole page or is too thin to crop to");
  }
  const auto input = readFile(o.files[0]);
  const auto pages = selectedPages(o, pv::countPages(input));
  const pv::NormRect box = *o.box;
  writeFile(*o.output, pv::cropPages(input, [&](int index) -> std::optional<pv::NormRect> {
    // The search needs pages in ascending order. With pages {0, 2}, index 1 gets nullopt and index
    // 2 gets the box.
    if (!std::binary_search(pages.begin(), pages.end(), index)) return std::nullopt;
    return box;
  }));
  return 0;
}

int compressCommand(const Options& o) {
  need(o, Files::One, true);
  writeFile(*o.output, pv::compressPages(readFile(o.files[0]),
                                         o.strong ? pv::kCompressStrong : pv::kCompressLight));
  return 0;
}

}  // namespace pv::cli
