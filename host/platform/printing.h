#pragma once

#include <gtk/gtk.h>

#include "commands/blob_store.h"
#include "commands/command_set.h"

namespace pv::platform {

// print_document {id, name, password?} → true once the pages went to the printer, false when
// the user cancelled. The desktop's print dialog chooses printer, pages and copies; each page is
// drawn by the engine at the printer's resolution, one page at a time, fitted to the paper.
void addPrintCommands(CommandSet& set, BlobStore& blobs, GtkWindow* parent);

// For automated sessions only (--automation): the print dialog is out of WebDriver's reach, so
// `automation_print_to_file {path, pages?, copies?}` makes the next print_document open the
// dialog set to GTK's print-to-file printer with `path` (a PDF; it must not exist yet, or the
// dialog asks before replacing it), those pages and copies, and accept it. `pages` is a range
// list counted from 1 ("1-2,4").
void addAutomationPrintTarget(CommandSet& set);

}  // namespace pv::platform
