#pragma once

#include <functional>

namespace pv {

// Queues a function to run on the GLib main context (the GTK main thread), in the order queued.
// Safe to call from any thread.
void runOnMain(std::function<void()> fn);

}  // namespace pv
