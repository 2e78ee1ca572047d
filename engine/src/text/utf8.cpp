/*
 * Turns code points into UTF-8 bytes and back without reporting errors: whatever cannot be
 * represented comes out as U+FFFD. Both directions use the same test for a valid code point, so
 * the encoder writes no surrogate that the decoder would refuse.
 */
#include "text/utf8.h"

namespace pv::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isScalar(long c) { return c >= 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

}  // namespace

void appendUtf8(std::string& out, int c) {
  if (c == 0) return;
  const auto cp = static_cast<char32_t>(isScalar(c) ? c : kReplacement);
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC, for example, splits into 2, 0x02 and 0x2C and is written as E2 82 AC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t cp = 0;
    // The smallest code point that needs this many bytes; C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    char32_t least = 0;
    if (lead < 0x80) {
      length = 1;
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      cp = lead & 0x1F;
      least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      cp = lead & 0x0F;
      least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      cp = lead & 0x07;
      least = 0x10000;
    }
    // A stray continuation byte or a lead of 0xF8 and up leaves length at 0; a sequence cut off by
    // the end of the text fails here, before any read past it.
    bool ok = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
    for (int k = 1; ok && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms and surrogates are malformed too.
    if (ok && (cp < least || !isScalar(static_cast<long>(cp)))) ok = false;
    if (ok) {
      out += cp;
      i += static_cast<std::size_t>(length);
    } else {
      out += kReplacement;
      // Only one byte is skipped, so a good character after a broken lead survives: E2 41 gives
      // U+FFFD and then "A".
      ++i;
    }
  }
  return out;
}

}  // namespace pv::text
