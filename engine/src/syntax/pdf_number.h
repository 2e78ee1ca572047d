#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

// Numbers in PDF syntax, independent of the process locale: GTK switches the process to the
// user's locale at start-up, and printf would then write "0,6" where PDF needs "0.6".
namespace pv::pdf {

// A whole number in PDF syntax.
inline std::string formatInteger(int64_t value) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// A real in PDF syntax: a plain decimal (PDF has no exponents) with at most `decimals` digits
// after the point, trailing zeros dropped, and no "-0". Values that are not finite become 0.
inline std::string formatReal(double value, int decimals = 6) {
  if (!std::isfinite(value)) value = 0;
  char text[400];
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  std::string out(text, result.ptr);
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  if (out == "-0") out = "0";
  return out;
}

}  // namespace pv::pdf
