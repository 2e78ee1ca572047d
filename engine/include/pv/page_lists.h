#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pv {

// One output file of a split: "a" or "a-b" (1-based) and its 0-based, ascending page indices.
struct SplitPart {
  std::string label;
  std::vector<int> indices;
};

enum class SplitMode { Ranges, Every, Each };

// The parts a split makes. "each": one per page. "every": runs of max(1, floor(perFile)) pages.
// "ranges": comma-separated "a" or "a-b" items in typed order, numbers clamped to 1…count,
// anything else skipped silently.
std::vector<SplitPart> planSplit(SplitMode mode, int count, std::string_view rangeText,
                                 double perFile);

// The 0-based pages a list like "1-3, 5" names: ascending, no duplicates; numbers outside
// 1…count are dropped (not clamped); malformed items are skipped.
std::vector<int> parsePageList(std::string_view text, int count);

}  // namespace pv
