#pragma once

#include <cstdint>
#include <span>

// Adobe's metrics of the standard 14 fonts we draw with, indexed by WinAnsiEncoding code. The
// tables are generated (scripts/gen-core14-metrics.py) into core14_metrics.cpp.
namespace pv::fonts {

// One kerning pair: (first code << 8) | second code, and the adjustment in 1/1000 em.
struct KernPair {
  std::uint16_t pair;
  std::int16_t adjust;
};

struct FontMetrics {
  const char* baseFont;
  std::span<const std::uint16_t, 256> widths;  // advance in 1/1000 em; 0 for undefined codes
  std::span<const KernPair> kerning;           // sorted by `pair`
};

extern const FontMetrics kHelvetica;
extern const FontMetrics kHelveticaBold;

// The Unicode character of each WinAnsi code; 0 for the codes the encoding leaves undefined.
extern const char32_t kWinAnsiToUnicode[256];

}  // namespace pv::fonts
