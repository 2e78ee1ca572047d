#pragma once

#include <string>

#include "commands/command_set.h"
#include <thread>

#include "common/task_queue.h"

namespace pv::bridge {

// Runs page calls against the command set: checks the name and arguments, runs the command
// where it belongs (main thread, the file thread or the engine pool), logs the low-level cause of a failure, and answers on the main thread.
class Dispatcher {
 public:
  explicit Dispatcher(const CommandSet& commands) : commands_(commands) {}

  void dispatch(const std::string& name, Request request, Respond done);

 private:
  const CommandSet& commands_;
  TaskQueue files_{1};
  TaskQueue engine_{std::max(2u, std::thread::hardware_concurrency())};
};

}  // namespace pv::bridge
