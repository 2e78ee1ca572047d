#pragma once

#include <cstddef>
#include <cstdint>

#include "pv/bytes.h"

namespace pv::render {

// Rows of 8-bit red, green, blue samples, `stride` bytes apart, owned by someone else.
struct RgbView {
  const std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;
};

// Page images as PNG, tuned for speed: zlib level 1, no row filter. Page images are short-lived
// and travel no further than this machine. Measured on a text-heavy letter page drawn at 800 px
// (drawing took 3-5 ms): this setting encoded in about 10 ms to 229 KB; level 1 with the Sub
// filter took as long and gave 257 KB; libpng's level 6 with adaptive filters took 33 ms for
// 308 KB. Sub only won on a full-page gradient (86 KB against 104 KB), which pages rarely are.
Bytes encodePng(const RgbView& image);

// Baseline JPEG at `quality` (0 to 100).
Bytes encodeJpeg(const RgbView& image, int quality);

}  // namespace pv::render
