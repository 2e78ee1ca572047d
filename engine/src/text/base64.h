#pragma once

#include <string>
#include <string_view>

#include "pv/bytes.h"

namespace pv::text {

// Standard base64 with padding.
std::string encodeBase64(ByteView bytes);

// Decodes base64 leniently: characters outside the alphabet (line breaks, blanks) are skipped,
// and so is everything from the first padding character on.
Bytes decodeBase64(std::string_view text);

}  // namespace pv::text
