#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_set.h"

namespace pv::updater {

// The path a /proc/<pid>/exe link names. Once an update has been renamed over the executable
// the link reads "<path> (deleted)": the path is what should run next, not the old image.
std::filesystem::path executableFromLink(std::string_view linkText);

// The installed executable of this process.
std::optional<std::filesystem::path> runningExecutable(std::string* cause = nullptr);

// Replaces this process with a fresh run of the installed executable, with `arguments` (program
// path first) and the same environment. Returns only when that fails, with the reason. Exec'ing
// /proc/self/exe itself would start the old image again after an update, so the path is used.
std::string restartProcess(const std::vector<std::string>& arguments);

// app_restart: answers null, then `requestRestart` closes the window; the caller re-execs once
// the window is gone. The page calls it only after its own unsaved-documents guard: nothing in
// the host restarts by itself.
void addRestartCommand(CommandSet& set, std::function<void()> requestRestart);

}  // namespace pv::updater
