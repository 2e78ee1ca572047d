#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pv::settings {

// The per-user configuration folder of this application: $XDG_CONFIG_HOME (else ~/.config)
// joined with the identifier. Nothing when neither can be determined. Read afresh each call.
std::optional<std::filesystem::path> configFolder();

// The client settings text as stored, unparsed; "{}" when there is none or it cannot be read.
std::string readClientSettingsText();

// Replaces the client settings file with `text`, creating its folder first. The old file stays
// whole when the write fails. False on failure, with the cause in `cause`.
bool writeClientSettingsText(const std::string& text, std::string* cause = nullptr);

}  // namespace pv::settings
