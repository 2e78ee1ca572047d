#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pv/bytes.h"

namespace pv {

// One picture for imagesToPdf: its file name and type ("image/png", "image/jpeg",
// "image/webp"), its bytes, and the quarter turn its page gets.
struct ImageEntry {
  std::string name;
  std::string type;
  ByteView bytes;
  int rotation = 0;
};

// A new PDF with one page per image, in order, each page as large in points as the image is in
// pixels, the image drawn over the whole page. JPEG is embedded unchanged (its EXIF orientation
// is not applied); PNG and WebP are decoded, their colours compressed without loss and any
// alpha kept as a soft mask. A rotation (any multiple of 90, negative too) becomes the page's
// /Rotate: the page turns, not the picture.
// Raises Error::Kind::Parse for an image that is damaged or not of its kind (a PNG named .jpg
// is read as JPEG and fails), InvalidArgument for a rotation that is not a quarter turn.
Bytes imagesToPdf(const std::vector<ImageEntry>& entries);

// A cleaned scan page: PNG or JPEG bytes and the image's size in pixels.
struct ScanImage {
  ByteView bytes;
  int width = 0;
  int height = 0;
  std::string type;  // "image/png" or "image/jpeg"
};

enum class ScanPageSize { A4, Match };

// A new PDF with one page per scan, in order. "Match": the page is the image's pixel size in
// points. "A4": landscape A4 for an image wider than high, portrait otherwise, and the image
// scaled (up or down) to fit within 18-point margins, centred. `progress` is told (pages done,
// total) after each page. Raises Error::Kind::Parse for an image that cannot be read.
Bytes scanToPdf(const std::vector<ScanImage>& images, ScanPageSize size,
                const std::function<void(int done, int total)>& progress = {});

}  // namespace pv
