#pragma once

#include <locale.h>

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

// Numbers read and written through the C library on this thread follow the "C" locale while
// the object lives. qpdf reads reals with the C library, so under the user's decimal-comma
// locale it takes a MediaBox of [0 0 612.5 792] for [0 0 612 792]. Per thread: the host's
// other threads keep their locale.
class ClassicNumbers {
 public:
  ClassicNumbers() {
    const locale_t current = duplocale(LC_GLOBAL_LOCALE);
    if (current == locale_t(0)) return;
    classic_ = newlocale(LC_NUMERIC_MASK, "C", current);
    if (classic_ == locale_t(0)) {
      freelocale(current);
      return;
    }
    previous_ = uselocale(classic_);
  }
  ~ClassicNumbers() {
    if (classic_ == locale_t(0)) return;
    uselocale(previous_);
    freelocale(classic_);
  }
  ClassicNumbers(const ClassicNumbers&) = delete;
  ClassicNumbers& operator=(const ClassicNumbers&) = delete;

 private:
  locale_t classic_ = locale_t(0);
  locale_t previous_ = locale_t(0);
};

}  // namespace pv::pdf
