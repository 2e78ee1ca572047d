/*
 * Turns version text into numbers and identifiers and ranks two versions by them. Parsing peels
 * the text from the right: build metadata is cut off first, then the pre-release, and what is left
 * must be the three numbers. Comparison relies on the checks made while parsing, so a Version
 * filled in by hand must keep the same rules. The functions share no state.
 */
#include "updater/version.h"

#include <algorithm>
#include <charconv>

namespace pv::updater {
namespace {

bool isDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](char c) { return c >= '0' && c <= '9'; });
}

bool isIdentifier(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// A numeric part without leading zeros that fits 64 bits.
std::optional<std::uint64_t> number(std::string_view text) {
  if (!isDigits(text) || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A value above 64 bits sets the error, so it is refused instead of wrapping round.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Keeps empty parts: "a..b" gives "a", "" and "b", and empty text gives one empty part. The
// callers' checks then refuse them, so "1.0.0-" does not parse.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

int compareIdentifiers(const std::string& a, const std::string& b) {
  const bool aNumeric = isDigits(a);
  const bool bNumeric = isDigits(b);
  if (aNumeric && bNumeric) {
    // Both are free of leading zeros, so the longer one is the larger number.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    // With equal lengths, byte order is number order, so no conversion is needed.
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  if (aNumeric != bNumeric) return aNumeric ? -1 : 1;  // numeric identifiers sort first
  const int order = a.compare(b);
  return order < 0 ? -1 : (order == 0 ? 0 : 1);
}

}  // namespace

std::optional<Version> parseVersion(std::string_view text) {
  if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  Version version;
  // Must come before the search for "-", since build metadata may hold one: "1.2.3+a-b" has no
  // pre-release.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    const auto build = text.substr(plus + 1);
    for (auto part : split(build, '.')) {
      if (!isIdentifier(part)) return std::nullopt;
    }
    version.build = std::string(build);
    text = text.substr(0, plus);
  }
  // Only the first "-" separates; later ones belong to the identifiers, so "1.0.0-x-y" has the
  // single identifier "x-y".
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    for (auto part : split(text.substr(dash + 1), '.')) {
      // Unlike in build metadata, an all-digit part here must also pass number(): "-01" is
      // refused, "+01" is accepted.
      if (!isIdentifier(part) || (isDigits(part) && !number(part))) return std::nullopt;
      version.preRelease.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  const auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  auto major = number(core[0]);
  auto minor = number(core[1]);
  auto patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

int compareVersions(const Version& a, const Version& b) {
  for (auto [x, y] : {std::pair{a.major, b.major}, {a.minor, b.minor}, {a.patch, b.patch}}) {
    if (x != y) return x < y ? -1 : 1;
  }
  // A release outranks every pre-release of the same numbers.
  if (a.preRelease.empty() || b.preRelease.empty()) {
    if (a.preRelease.empty() == b.preRelease.empty()) return 0;
    return a.preRelease.empty() ? 1 : -1;
  }
  const auto common = std::min(a.preRelease.size(), b.preRelease.size());
  // The first difference decides: "beta.2" is older than "beta.10", as 2 has fewer digits.
  for (std::size_t i = 0; i < common; ++i) {
    if (int order = compareIdentifiers(a.preRelease[i], b.preRelease[i])) return order;
  }
  if (a.preRelease.size() == b.preRelease.size()) return 0;
  // When all shared identifiers match, the shorter list is older: "beta" comes before "beta.1".
  return a.preRelease.size() < b.preRelease.size() ? -1 : 1;
}

bool isNewer(std::string_view candidate, std::string_view current) {
  auto a = parseVersion(candidate);
  auto b = parseVersion(current);
  return a && b && compareVersions(*a, *b) > 0;
}

}  // namespace pv::updater
