#include "pv/xfa.h"

#include <string_view>

namespace pv {
namespace {

constexpr std::size_t kScanWhole = 16u << 20;
constexpr std::size_t kWindow = 8u << 20;
constexpr std::string_view kKey = "/NeedsRendering";
constexpr std::string_view kTrue = "true";

bool isPdfSpace(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// Whether the marker lies wholly inside `bytes`.
bool hasMarker(ByteView bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (std::size_t at = text.find(kKey); at != std::string_view::npos;
       at = text.find(kKey, at + 1)) {
    std::size_t value = at + kKey.size();
    while (value < text.size() && isPdfSpace(text[value])) ++value;
    if (text.substr(value, kTrue.size()) == kTrue) return true;
  }
  return false;
}

}  // namespace

bool isXfa(ByteView pdf) {
  if (pdf.size() <= kScanWhole) return hasMarker(pdf);
  // Big files: the marker sits in the catalog's XFA data, near one end in practice, and reading
  // the whole file would cost more than the answer is worth.
  return hasMarker(pdf.first(kWindow)) || hasMarker(pdf.last(kWindow));
}

}  // namespace pv
