#pragma once

#include <string>
#include <string_view>

namespace pv::text {

// Appends code point `c` as UTF-8. NUL is dropped; anything that is not a Unicode scalar value
// becomes U+FFFD.
void appendUtf8(std::string& out, int c);

// Decodes UTF-8 leniently: each byte that does not begin a well-formed sequence becomes U+FFFD.
std::u32string decodeUtf8(std::string_view text);

}  // namespace pv::text
