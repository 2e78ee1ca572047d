/*
 * Converts text between Unicode and WinAnsiEncoding and measures the encoded form. Encoding passes
 * printable ASCII through and looks other characters up in a reverse table, built on first use and
 * shared afterwards; the first character without a code ends the call with an exception. Measuring
 * works on the encoded bytes, which index the width table directly and pair up as kerning keys.
 */
#include "fonts/standard_font.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "pv/error.h"
#include "text/utf8.h"

namespace pv::fonts {
namespace {

// Unicode → WinAnsi code for the characters outside ASCII; built once from the generated table.
struct ReverseTable {
  std::array<std::pair<char32_t, unsigned char>, 256> entries{};
  std::size_t size = 0;

  ReverseTable() {
    for (int code = 0x80; code < 256; ++code) {
      if (kWinAnsiToUnicode[code] != 0) {
        entries[size++] = {kWinAnsiToUnicode[code], static_cast<unsigned char>(code)};
      }
    }
    // Only the filled part is sorted; the zero entries behind it would otherwise move to the front
    // and push real ones out of the searched range.
    std::sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(size));
  }

  int find(char32_t c) const {
    const auto* end = entries.begin() + static_cast<std::ptrdiff_t>(size);
    // Code 0 sorts before the stored codes, all 0x80 or above, so the search lands on the first
    // entry for c if there is one.
    const auto* it =
        std::lower_bound(entries.begin(), end, std::make_pair(c, static_cast<unsigned char>(0)));
    return it != end && it->first == c ? it->second : -1;
  }
};

const ReverseTable& reverseTable() {
  static const ReverseTable table;
  return table;
}

[[noreturn]] void refuse(char32_t c) {
  std::string shown;
  text::appendUtf8(shown, static_cast<int>(c));
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  throw Error(Error::Kind::InvalidArgument,
              "the character \"" + shown + "\" (" + code +
                  ") cannot be drawn with the standard fonts: WinAnsiEncoding has no code for it");
}

}  // namespace

std::string encodeWinAnsi(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      continue;
    }
    // Control characters and 0x7F get -1 without a lookup, so a line feed is refused too.
    const int code = c >= 0x80 ? reverseTable().find(c) : -1;
    if (code < 0) refuse(c);
    out += static_cast<char>(code);
  }
  return out;
}

std::string encodeWinAnsi(std::string_view utf8) { return encodeWinAnsi(text::decodeUtf8(utf8)); }

std::string decodeWinAnsi(std::string_view winAnsi) {
  std::string out;
  out.reserve(winAnsi.size());
  for (const char byte : winAnsi) {
    const char32_t c = kWinAnsiToUnicode[static_cast<unsigned char>(byte)];
    text::appendUtf8(out, c != 0 ? static_cast<int>(c) : 0xFFFD);
  }
  return out;
}

int kerning(const FontMetrics& font, unsigned char first, unsigned char second) {
  // Same key as in the sorted table: 'A' (65) then 'V' (86) gives 65 * 256 + 86 = 16726.
  const auto pair = static_cast<std::uint16_t>((first << 8) | second);
  const auto it =
      std::lower_bound(font.kerning.begin(), font.kerning.end(), pair,
                       [](const KernPair& entry, std::uint16_t key) { return entry.pair < key; });
  return it != font.kerning.end() && it->pair == pair ? it->adjust : 0;
}

long textUnits(const FontMetrics& font, std::string_view winAnsi) {
  long units = 0;
  for (std::size_t i = 0; i < winAnsi.size(); ++i) {
    const auto code = static_cast<unsigned char>(winAnsi[i]);
    units += font.widths[code];
    if (i + 1 < winAnsi.size()) {
      units += kerning(font, code, static_cast<unsigned char>(winAnsi[i + 1]));
    }
  }
  return units;
}

double textWidth(const FontMetrics& font, std::string_view winAnsi, double size) {
  // 1500 units at 12 points make 1500 * 12 / 1000 = 18 points.
  return static_cast<double>(textUnits(font, winAnsi)) * size / 1000.0;
}

}  // namespace pv::fonts
