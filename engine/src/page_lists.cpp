/*
 * Turns typed page lists and split settings into page indices. Text passes through items(), which
 * cuts it at commas, then range(), which reads one item, with number() parsing each side of the
 * hyphen. Page numbers are one-based in text and labels and zero-based in the returned indices.
 * The two entry points treat pages outside the document differently: planSplit pulls them to the
 * nearest page, while parsePageList drops them.
 */
#include "pv/page_lists.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>

namespace pv {
namespace {

std::string_view trim(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> items(std::string_view text) {
  std::vector<std::string_view> result;
  std::size_t start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    const auto item = trim(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
    // Blank items vanish, so "1,,3," gives "1" and "3".
    if (!item.empty()) result.push_back(item);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return result;
}

// A run of decimal digits, saturating instead of overflowing (it is clamped or dropped anyway).
std::optional<long long> number(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  long long value = 0;
  for (char c : text) value = std::min<long long>(value * 10 + (c - '0'), 1'000'000'000'000LL);
  return value;
}

struct Range {
  long long from;
  long long to;
};

// "a" or "a-b" with optional white space around the hyphen; nothing for anything else.
std::optional<Range> range(std::string_view item) {
  const auto hyphen = item.find('-');
  if (hyphen == std::string_view::npos) {
    auto single = number(item);
    if (!single) return std::nullopt;
    return Range{*single, *single};
  }
  // Splitting at the first hyphen rejects "1-2-3", because "2-3" is not all digits; "-3" fails on
  // its empty first half.
  auto first = number(trim(item.substr(0, hyphen)));
  auto second = number(trim(item.substr(hyphen + 1)));
  if (!first || !second) return std::nullopt;
  return Range{*first, *second};
}

std::string label(int first, int last) {
  return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

SplitPart part(int first, int last) {
  SplitPart result{label(first, last), {}};
  for (int page = first; page <= last; ++page) result.indices.push_back(page - 1);
  return result;
}

}  // namespace

std::vector<SplitPart> planSplit(SplitMode mode, int count, std::string_view text, double perFile) {
  std::vector<SplitPart> parts;
  switch (mode) {
    case SplitMode::Each:
      for (int page = 1; page <= count; ++page) parts.push_back(part(page, page));
      break;
    case SplitMode::Every: {
      // The cap of 1e9 comes before the cast, since a double beyond int's range cannot be
      // converted safely. Fractions round down, and anything below 1 or not finite means one page
      // per part.
      const int n = std::isfinite(perFile) ? std::max(1, static_cast<int>(std::min(std::floor(perFile), 1e9))) : 1;
      // The 64-bit start cannot overflow when n is large. With count 7 and n 3 the parts are 1-3,
      // 4-6 and 7.
      for (long long start = 1; start <= count; start += n) {
        parts.push_back(part(static_cast<int>(start), static_cast<int>(std::min<long long>(start + n - 1, count))));
      }
      break;
    }
    case SplitMode::Ranges:
      if (count < 1) break;
      for (auto item : items(text)) {
        auto typed = range(item);
        if (!typed) continue;
        const auto clamp = [count](long long value) {
          return static_cast<int>(std::clamp<long long>(value, 1, count));
        };
        const int a = clamp(typed->from);
        const int b = clamp(typed->to);
        // Reversed ends are swapped after clamping: "9-3" with 5 pages becomes 3-5. Parts keep the
        // typed order, and repeats stay.
        parts.push_back(part(std::min(a, b), std::max(a, b)));
      }
      break;
  }
  return parts;
}

std::vector<int> parsePageList(std::string_view text, int count) {
  std::set<int> pages;
  for (auto item : items(text)) {
    auto typed = range(item);
    if (!typed) continue;
    const long long from = std::max<long long>(std::min(typed->from, typed->to), 1);
    const long long to = std::min<long long>(std::max(typed->from, typed->to), count);
    // The set sorts and removes duplicates: "5-3,4,9" with 8 pages gives 2, 3, 4. A range wholly
    // outside leaves from above to, so nothing is added.
    for (long long page = from; page <= to; ++page) pages.insert(static_cast<int>(page - 1));
  }
  return {pages.begin(), pages.end()};
}

}  // namespace pv
