#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pv::settings {

// Where the install identity lives: the per-user state folder ($XDG_STATE_HOME, else
// ~/.local/state) joined with the identifier, then "install-id". Never a shared folder such as
// the temporary one, where another user could plant the file. Nothing when neither variable
// names an absolute folder.
std::optional<std::filesystem::path> installIdPath();

// The install identity, a lower-case UUID v4, made and stored on first use. A stored value is
// used only when it is a UUID in a regular file of this user's, reached without following a
// link; anything else is replaced. Never fails: an identity that cannot be stored is still
// answered.
std::string installId();

}  // namespace pv::settings
