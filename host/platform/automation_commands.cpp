/*
 * Adds a command whose answer is held back by a main-loop timer, without blocking the main thread.
 */
#include "platform/automation_commands.h"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace pv::platform {

void addAutomationCommands(CommandSet& set) {
  set.add({"automation_answer_later", {{"ms", ArgType::Number}}, RunOn::Main,
           [](const Request& request, Respond respond) {
             // Clamped before the cast because a negative double does not fit an unsigned type: -5
             // becomes 0, 700000 becomes 600000.
             const auto ms = static_cast<guint>(std::clamp(request.args["ms"].get<double>(), 0.0, 600000.0));
             auto held = std::make_unique<Respond>(std::move(respond));
             g_timeout_add_once(
                 ms,
                 +[](gpointer data) {
                   // Takes back the ownership released to the timer, so the responder is freed
                   // after its one answer.
                   std::unique_ptr<Respond> respond(static_cast<Respond*>(data));
                   (*respond)(Reply::null());
                 },
                 held.release());
           }});
}

}  // namespace pv::platform
