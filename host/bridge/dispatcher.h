#pragma once

#include <string>

#include "commands/command_set.h"
#include "common/serial_queue.h"

namespace pv::bridge {

// Runs page calls against the command set: checks the name and arguments, runs the command
// where it belongs, logs the low-level cause of a failure, and answers on the main thread.
class Dispatcher {
 public:
  explicit Dispatcher(const CommandSet& commands) : commands_(commands) {}

  void dispatch(const std::string& name, Request request, Respond done);

 private:
  const CommandSet& commands_;
  SerialQueue files_;
};

}  // namespace pv::bridge
