#pragma once

#include "commands/command_set.h"

namespace pv::platform {

// Commands that exist only under --automation, for the end-to-end flows:
// automation_answer_later {ms} → null, answered on the main thread after `ms` milliseconds, so a
// flow can hold an answer back across a quiet spell the way a slow engine command does.
void addAutomationCommands(CommandSet& set);

}  // namespace pv::platform
