#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "pv/bytes.h"

namespace pv {

// How a page is pictured: its pixel width (the height follows the page) and JPEG quality 0…1.
struct CompressionLevel {
  int width = 1400;
  double quality = 0.72;
};

inline constexpr CompressionLevel kCompressLight{1400, 0.72};
inline constexpr CompressionLevel kCompressStrong{1000, 0.55};

// "light" or "strong"; nothing for any other name.
std::optional<CompressionLevel> compressionLevelNamed(std::string_view name);

// A new document whose every page is one JPEG picture of the source page, drawn over white at
// the level's width: the page has the source's displayed size (CropBox, rotation applied) and no
// /Rotate, and holds no text, links, annotations or document data of the source. Pages are
// drawn, encoded and placed one at a time, so only one page bitmap exists at once, with no time
// limit. `progress` gets (page number from 1, page count) after each page. An encrypted source
// (owner restrictions only: one that needs a password does not open) gives a result encrypted
// with the same passwords and permissions; one whose encryption cannot be carried over raises
// Error::Kind::Encrypted. A source the renderer cannot open raises its error (Parse,
// PasswordNeeded).
Bytes compressPages(ByteView pdf, const CompressionLevel& level,
                    const std::function<void(int, int)>& progress = {});

// What compressing a document came to: the new bytes only when they are smaller than the source,
// and both sizes in bytes.
struct CompressOutcome {
  std::optional<Bytes> bytes;
  std::size_t sizeBefore = 0;
  // The new document's size; when it is not kept, at least sizeBefore (drawing stops there).
  std::size_t sizeAfter = 0;
};

// compressPages, keeping its result only when it is smaller than the source: pictures of text
// pages easily outweigh the text, and a "compressed" document that grew has lost its text for
// nothing. Drawing stops as soon as the pictures outweigh the source, so `progress` may not
// reach the page count.
CompressOutcome compressIfSmaller(ByteView pdf, const CompressionLevel& level,
                                  const std::function<void(int, int)>& progress = {});

}  // namespace pv
