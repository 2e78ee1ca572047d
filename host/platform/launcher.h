#pragma once

#include <string>
#include <vector>

namespace pv::platform {

// Starts a program found on the search path with the given arguments and does not wait for it.
// True when it could be started; its exit status and output are never looked at.
bool launchDetached(const std::vector<std::string>& argv, std::string* cause = nullptr);

// Opens a path or URL with the desktop's default handler (xdg-open).
bool openWithDefault(const std::string& target, std::string* cause = nullptr);

// Shows the item selected in a file manager window: the desktop's file manager service when one
// answers, else the default handler on the parent folder. Blocks for at most a moment: run it
// off the main thread.
bool revealInFileManager(const std::string& path, std::string* cause = nullptr);

// Opens the desktop's default-applications settings, where one is found on this system.
bool openDefaultAppsSettings(std::string* cause = nullptr);

}  // namespace pv::platform
