#pragma once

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
// drawn, encoded and placed one at a time, so only one page bitmap exists at once. `progress`
// gets (page number from 1, page count) after each page. A source the renderer cannot open
// raises its error (Parse, PasswordNeeded); a page that takes longer than kRenderTimeLimitMs to
// draw raises Error::Kind::Timeout.
Bytes compressPages(ByteView pdf, const CompressionLevel& level,
                    const std::function<void(int, int)>& progress = {});

}  // namespace pv
