#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/bytes.h"
#include "updater/minisign.h"

namespace pv::updater {

enum class InstallOutcome { Installed, NotVerified, Failed };

// Puts a package (the new executable) in place of `target` only if `signature` verifies it
// against `key` and its trusted comment (which the signature covers) is exactly `vouchedFor`,
// so a signed package cannot be passed off as another version than it was signed as. The bytes go to a temporary file beside the target, are flushed, read back and
// verified again, made executable (0755) and renamed over the target, so the target is at every
// moment either the old executable or the complete new one. On any failure the target is
// untouched and no temporary file is left; the reason goes to `cause`.
InstallOutcome installPackage(ByteView package, std::string_view signature, const PublicKey& key,
                              std::string_view vouchedFor, const std::filesystem::path& target,
                              std::string* cause = nullptr);

}  // namespace pv::updater
