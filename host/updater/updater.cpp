/*
 * Joins the feed, download, key and install code into two operations. checkForUpdate fetches the
 * feed and passes on a release only if it is newer; installRelease takes such a release, checks
 * the key and version, downloads the package and hands it to installPackage. Nothing is remembered
 * between the two, so the caller keeps the Release. Refused installs go through refused, which
 * pairs a fixed sentence for the user with a detailed cause.
 */
#include "updater/updater.h"

#include "app_identity.h"
#include "updater/install.h"
#include "updater/minisign.h"
#include "updater/public_key.h"
#include "updater/restart.h"
#include "updater/version.h"

namespace pv::updater {
namespace {

constexpr const char* kNothingNewer = "No update is available.";
constexpr const char* kNotDownloaded = "Could not download the update.";
constexpr const char* kNotVerified = "The update could not be verified, so it was not installed.";
constexpr const char* kNotInstalled = "Could not install the update.";

InstallResult refused(const char* sentence, std::string cause) {
  return InstallResult{.installed = false, .version = {}, .sentence = sentence,
                       .cause = std::move(cause)};
}

std::optional<Release> readFeed(const UpdaterConfig& config, std::string* cause) {
  auto text = download(config.feedUrl, kMaxFeedBytes, nullptr, cause);
  if (!text) return std::nullopt;
  // The view borrows the downloaded bytes, which is enough because parseFeed copies what it keeps
  // into strings of its own.
  return parseFeed(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()),
                   config.platform, cause);
}

}  // namespace

std::string_view builtInPublicKey() { return kBuiltInPublicKey; }

UpdaterConfig defaultUpdaterConfig(const settings::Endpoints& endpoints) {
  // Fields not named here keep the defaults of UpdaterConfig: the platform, the size limit and an
  // empty target.
  return UpdaterConfig{
      .feedUrl = feedAddress(endpoints.updateFeed),
      .publicKey = std::string(kBuiltInPublicKey),
      .currentVersion = std::string(app::kVersion),
  };
}

std::optional<Release> checkForUpdate(const UpdaterConfig& config, std::string* cause) {
  auto release = readFeed(config, cause);
  // A release that is not newer leaves cause untouched. update_check relies on this: it answers an
  // error for a filled cause and null for an empty one.
  if (!release || !isNewer(release->version, config.currentVersion)) return std::nullopt;
  return release;
}

nlohmann::json offerJson(const Release& release, const std::string& currentVersion) {
  // The page reads `notes`; `body` is the name update offers usually give release notes, kept
  // for callers that look for it.
  return {
      {"available", true},
      {"version", release.version},
      {"url", release.url},
      {"currentVersion", currentVersion},
      {"notes", release.notes},
      {"body", release.notes},
      {"date", release.date ? nlohmann::json(*release.date) : nlohmann::json(nullptr)},
      {"rawJson", release.rawJson},
  };
}

// installPackage compares this text exactly with the signed comment, so the wording, order and
// single spaces must match what the signer wrote. A change here makes packages signed with the
// earlier form fail as not verified.
std::string vouchedComment(const std::string& version, const std::string& platform) {
  return "parvelo-pdf " + version + " " + platform;
}

InstallResult installRelease(const UpdaterConfig& config, const Release& release,
                             const ProgressFn& onProgress) {
  std::string cause;
  // A broken key setting is caught before anything is fetched.
  const auto key = parsePublicKey(config.publicKey, &cause);
  if (!key) return refused(kNotVerified, "the updater's public key is unusable: " + cause);

  // The release comes from the caller, so the version test of checkForUpdate is repeated, and
  // before the costly download.
  if (!isNewer(release.version, config.currentVersion)) {
    return refused(kNothingNewer, "the offer is " + release.version + ", this is " +
                                      config.currentVersion);
  }
  auto package = download(release.url, config.maxPackageBytes, onProgress, &cause);
  if (!package) return refused(kNotDownloaded, cause);

  std::filesystem::path target = config.target;
  // Resolved only when no target is configured. runningExecutable drops the " (deleted)" mark, so
  // a second update in the same run still aims at the installed path.
  if (target.empty()) {
    auto running = runningExecutable(&cause);
    if (!running) return refused(kNotInstalled, cause);
    target = *running;
  }
  const auto vouchedFor = vouchedComment(release.version, config.platform);
  // A package that fails verification gets its own sentence and a cause naming its address. Failed
  // leaves the switch for the last return, which reports an installation problem with the cause
  // installPackage filled in.
  switch (installPackage(*package, release.signature, *key, vouchedFor, target, &cause)) {
    case InstallOutcome::Installed:
      return InstallResult{.installed = true, .version = release.version, .sentence = {},
                           .cause = {}};
    case InstallOutcome::NotVerified:
      return refused(kNotVerified, "package from " + release.url + ": " + cause);
    case InstallOutcome::Failed:
      break;
  }
  return refused(kNotInstalled, cause);
}

}  // namespace pv::updater
