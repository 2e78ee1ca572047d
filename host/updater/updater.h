#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "settings/endpoints.h"
#include "updater/download.h"
#include "updater/update_feed.h"

namespace pv::updater {

// A package is this build's executable, some tens of megabytes; anything far larger is not ours.
inline constexpr std::uint64_t kMaxPackageBytes = 512ull * 1024 * 1024;
// A feed is a few hundred bytes of JSON.
inline constexpr std::uint64_t kMaxFeedBytes = 1024 * 1024;

struct UpdaterConfig {
  std::string feedUrl{};
  std::string publicKey{};  // base64 of a minisign public key file
  std::string currentVersion{};
  std::string platform = std::string(kPlatform);
  // The executable to replace; empty means the one running.
  std::filesystem::path target{};
  std::uint64_t maxPackageBytes = kMaxPackageBytes;
};

// The build's own settings: the feed on the configured download server, the built-in key, this
// version, this platform, the running executable.
UpdaterConfig defaultUpdaterConfig(const settings::Endpoints& endpoints);

// The key the build accepts updates from (the PV_UPDATER_PUBKEY build setting).
std::string_view builtInPublicKey();

// The feed's release when it is newer than the running version; nothing when it is not, or when
// the feed cannot be read (the reason then goes to `cause`, which stays empty for a feed that
// simply offers nothing newer).
std::optional<Release> checkForUpdate(const UpdaterConfig& config, std::string* cause = nullptr);

// The trusted comment a release's signature must carry: "parvelo-pdf 1.3.0 linux-x86_64".
std::string vouchedComment(const std::string& version, const std::string& platform);

// What update_check answers for a release.
nlohmann::json offerJson(const Release& release, const std::string& currentVersion);

struct InstallResult {
  bool installed = false;
  std::string version;   // what was installed
  std::string sentence;  // for the user, when not installed
  std::string cause;     // for the log, when not installed
};

// Downloads the package of `release` (as an earlier check offered it; the feed is not read
// again), with progress, verifies it against the configured key and the release's version and
// platform, and installs it over the target.
InstallResult installRelease(const UpdaterConfig& config, const Release& release,
                             const ProgressFn& onProgress);

}  // namespace pv::updater
