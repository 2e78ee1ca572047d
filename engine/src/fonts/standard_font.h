#pragma once

#include <string>
#include <string_view>

#include "fonts/core14_metrics.h"

// Text for the standard 14 fonts as we embed them: by name, with /WinAnsiEncoding, measured with
// Adobe's metrics.
namespace pv::fonts {

// The text (UTF-8) as WinAnsiEncoding bytes, one per character. Raises
// Error::Kind::InvalidArgument naming the first character the encoding lacks; bytes that are not
// UTF-8 count as such a character.
std::string encodeWinAnsi(std::string_view utf8);
std::string encodeWinAnsi(std::u32string_view text);

// WinAnsiEncoding bytes back as UTF-8; undefined codes become U+FFFD.
std::string decodeWinAnsi(std::string_view winAnsi);

// The advance of WinAnsi-encoded text at `size` points: the glyph widths plus the kerning pair of
// each adjacent pair of characters. Text is shown unkerned; kerning only enters the measure.
double textWidth(const FontMetrics& font, std::string_view winAnsi, double size);

// The same in 1/1000 em, unscaled, and the kerning between two codes: for measuring text that
// grows a character or a word at a time.
long textUnits(const FontMetrics& font, std::string_view winAnsi);
int kerning(const FontMetrics& font, unsigned char first, unsigned char second);

}  // namespace pv::fonts
