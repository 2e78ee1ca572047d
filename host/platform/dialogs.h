#pragma once

#include <gtk/gtk.h>

#include "commands/command_set.h"

namespace pv::platform {

// dialog_open {multiple, directory, filters} → null | path | [paths];
// dialog_save {defaultPath, filters} → path | null. Native file choosers, modal to `parent`.
void addDialogCommands(CommandSet& set, GtkWindow* parent);

}  // namespace pv::platform
