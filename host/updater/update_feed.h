#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pv::updater {

// This build's entry in the feed's "platforms".
inline constexpr std::string_view kPlatform = "linux-x86_64";

// Where the feed lives on the download server whose base address is given.
std::string feedAddress(const std::string& updateServer);

// One release as the feed describes it for one platform.
struct Release {
  std::string version;
  std::string notes;               // "" when the feed has none
  std::optional<std::string> date;  // the feed's pub_date, as written
  std::string url;                 // the package: the new executable
  std::string signature;           // the package's .minisig file text
  std::string rawJson;             // the whole feed, as received
};

// Reads the feed:
//   {"version": "1.3.0", "notes": "…", "pub_date": "2026-11-02T09:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://…", "signature": "untrusted comment: …"}}}
// "notes" and "pub_date" may be missing. Nothing, with the reason in `cause`, when the text is
// not such a feed, the version is not a semantic version, or the platform has no entry.
std::optional<Release> parseFeed(std::string_view text, std::string_view platform,
                                 std::string* cause = nullptr);

}  // namespace pv::updater
