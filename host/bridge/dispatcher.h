#pragma once

#include <string>
#include <vector>

#include "commands/command_set.h"
#include <thread>

#include "common/task_queue.h"

namespace pv::bridge {

// Runs page calls against the command set: checks the name and arguments, runs the command
// where it belongs (main thread, the file thread or the engine pool), logs the low-level cause of a failure, and answers on the main thread.
class Dispatcher {
 public:
  explicit Dispatcher(const CommandSet& commands) : commands_(commands) {}

  // An engine call may carry "priority" (0 for what is on screen, 1 soon, 2 thumbnails,
  // 3 background) and a "ticket" by which it can be withdrawn while it waits, or stopped while
  // it runs.
  void dispatch(const std::string& name, Request request, Respond done);
  // Withdraws waiting engine calls by ticket and stops running ones (a page render ends early);
  // each answers that it was cancelled. Returns how many it reached.
  int cancel(const std::vector<std::string>& tickets);

 private:
  const CommandSet& commands_;
  TaskQueue files_{1};
  TaskQueue engine_{std::max(2u, std::thread::hardware_concurrency())};
};

// "engine_cancel" {tickets}: withdraws waiting engine calls and stops running ones (pages that
// left the view, tabs that closed), answering how many it reached.
void addQueueCommands(CommandSet& set, Dispatcher& dispatcher);

}  // namespace pv::bridge
