#pragma once

#include "commands/command_set.h"
#include "platform/appearance.h"
#include "platform/main_window.h"

namespace pv::platform {

// The window operations the page may use: minimise, maximise, toggle, drag, a close request,
// destroy, zoom, and the read-only state it shows (maximised, dark preference, online). Show,
// hide, focus, resize and quit are deliberately absent.
void addWindowCommands(CommandSet& set, MainWindow& window, const SystemAppearance& appearance);

// Whether the system reports a network connection.
bool networkAvailable();

}  // namespace pv::platform
