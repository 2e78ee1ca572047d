#pragma once

#include <filesystem>
#include <string>

namespace pv::settings {

// Where the install identity lives: $APPDATA when set, else the temporary folder, then
// "Parvelo PDF/install-id".
std::filesystem::path installIdPath();

// The install identity, a lower-case UUID v4, made and stored on first use. Never fails: an
// identity that cannot be stored is still answered.
std::string installId();

}  // namespace pv::settings
