#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv::updater {

// A semantic version: MAJOR.MINOR.PATCH with an optional pre-release ("-beta.2") and build
// metadata ("+abc"). Build metadata is kept for display only; it never orders versions.
struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> preRelease;
  std::string build;
};

// Reads a version; one leading "v" is tolerated because release tags are often written so.
// Nothing when the text is not a semantic version (leading zeros, empty parts, stray signs).
std::optional<Version> parseVersion(std::string_view text);

// Precedence: negative, zero or positive as a is older than, as new as, or newer than b.
int compareVersions(const Version& a, const Version& b);

// Whether `candidate` is strictly newer than `current`; false when either does not parse, so a
// malformed feed never offers anything.
bool isNewer(std::string_view candidate, std::string_view current);

}  // namespace pv::updater
