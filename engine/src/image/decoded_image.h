#pragma once

#include <string>
#include <vector>

#include "pv/bytes.h"

// Pictures as a PDF image needs them: JPEG kept as it is (a PDF reader decodes it), PNG and
// WebP decoded to samples with the alpha channel apart, for a soft mask.
namespace pv::image {

struct Jpeg {
  int width = 0;
  int height = 0;
  int components = 0;  // 1 grey, 3 colour, 4 CMYK
  bool adobeInverted = false;  // Adobe CMYK JPEGs store their inks inverted
};

// The size and colours of a JPEG, read from its header with libjpeg. Raises Error::Kind::Parse
// when the bytes are not a JPEG a reader can decode.
Jpeg readJpeg(ByteView bytes);

struct Pixels {
  int width = 0;
  int height = 0;
  int components = 0;         // 1 grey or 3 colour
  Bytes samples;              // 8 bits per component, rows top to bottom
  Bytes alpha;                // one byte per pixel; empty when the image is opaque
};

// Decodes a PNG with libpng, or a WebP with libwebp. Raises Error::Kind::Parse when the bytes
// are not such an image.
Pixels decodePng(ByteView bytes);
Pixels decodeWebp(ByteView bytes);

}  // namespace pv::image
