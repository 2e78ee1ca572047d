#pragma once

#include "pv/bytes.h"

namespace pv {

// Whether the raw bytes carry the dynamic-XFA marker: "/NeedsRendering", a run of PDF white
// space (space, LF, CR, tab, FF, NUL), then "true". Files up to 16 MiB are scanned whole; larger
// ones in two windows, the first and the last 8 MiB, and a marker counts only inside one window.
// Nothing is decompressed.
bool isXfa(ByteView pdf);

}  // namespace pv
