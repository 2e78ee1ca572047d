#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "commands/command_set.h"
#include "updater/updater.h"

namespace pv::updater {

// Sends a host event to the page; callable from any thread.
using Emit = std::function<void(const std::string& event, const nlohmann::json& payload)>;

// The updater as page commands. Network work runs on a thread of its own per call, never on
// the window's thread:
//   update_check → null when the feed offers nothing newer, or {available: true, version, url,
//     currentVersion, notes, body, date, rawJson}: notes and body are the same text, date is
//     null when the feed has none. Fails with "Could not check for updates." when the feed
//     cannot be read; the cause goes to the log.
//   update_install {version, url} → installs exactly that offer, which an update_check of this
//     run must have made: null once its package is downloaded (progress as "update-progress"
//     events {downloaded, total}, total 0 when unknown), verified (the signature's trusted
//     comment must name this version and platform) and installed; else fails with a sentence.
//     It does not restart: the page calls app_restart when it is ready.
void addUpdaterCommands(CommandSet& set, UpdaterConfig config, Emit emit);

}  // namespace pv::updater
