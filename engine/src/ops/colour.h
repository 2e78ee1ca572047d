#pragma once

#include <optional>
#include <string>
#include <string_view>

// Colours as the interface writes them ("#rgb" or "#rrggbb"), for drawing into pages.
namespace pv::ops {

struct Rgb {
  int r = 0;  // 0 to 255
  int g = 0;
  int b = 0;
};

// "#rgb" (each digit doubled) or "#rrggbb", digits in either case; nothing for anything else.
std::optional<Rgb> parseHexColour(std::string_view colour);

// The colour as "#rrggbb" in lower case.
std::string hexColour(const Rgb& colour);

// The colour as three PDF numbers from 0 to 1 ("1 0.5 0"), for rg and RG.
std::string pdfColour(const Rgb& colour);

}  // namespace pv::ops
