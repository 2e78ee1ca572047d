#pragma once

#include <gtk/gtk.h>

#include "commands/command_set.h"

namespace pv::platform {

// dialog_open {multiple, directory, filters} → null | path | [paths];
// dialog_save {defaultPath, filters} → path | null. Native file choosers, modal to `parent`.
void addDialogCommands(CommandSet& set, GtkWindow* parent);

// For automated sessions only (--automation): WebDriver cannot reach native dialogs, so
// `automation_answer_dialog {answer}` queues what the next open or save dialog answers (a path,
// a list of paths, or null for a cancel) instead of showing it.
void addAutomationDialogAnswers(CommandSet& set);

}  // namespace pv::platform
