/*
 * Converts colours between hex text, integer channels and PDF operands; parsing rejects bad input
 * with nullopt, while the two writers expect channels from 0 to 255.
 */
#include "ops/colour.h"

#include "syntax/pdf_number.h"
#include "syntax/pdf_syntax.h"

namespace pv::ops {

using syntax::hexDigit;

std::optional<Rgb> parseHexColour(std::string_view colour) {
  if (colour.empty() || colour[0] != '#') return std::nullopt;
  const std::string_view digits = colour.substr(1);
  if (digits.size() != 3 && digits.size() != 6) return std::nullopt;
  // Checking every digit first keeps hexDigit's negative result out of the arithmetic below.
  for (const char c : digits) {
    if (hexDigit(c) < 0) return std::nullopt;
  }
  int channels[3];
  for (std::size_t i = 0; i < 3; ++i) {
    // Multiplying by 17 doubles a digit: "8" gives 136, the same as "88" (8 * 16 + 8).
    channels[i] = digits.size() == 3 ? hexDigit(digits[i]) * 17
                                     : hexDigit(digits[2 * i]) * 16 + hexDigit(digits[2 * i + 1]);
  }
  return Rgb{channels[0], channels[1], channels[2]};
}

std::string hexColour(const Rgb& colour) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "#";
  for (const int channel : {colour.r, colour.g, colour.b}) {
    out += kDigits[(channel >> 4) & 15];
    out += kDigits[channel & 15];
  }
  return out;
}

std::string pdfColour(const Rgb& colour) {
  // Scales by 255, so 255 becomes 1 and 128 about 0.502.
  return pdf::formatReal(colour.r / 255.0, 4) + " " + pdf::formatReal(colour.g / 255.0, 4) + " " +
         pdf::formatReal(colour.b / 255.0, 4);
}

}  // namespace pv::ops
