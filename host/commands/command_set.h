#pragma once

#include "common/task_queue.h"

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/bytes.h"

namespace pv {

// What a command answers: a JSON value, raw bytes, or a plain sentence for the user (with the
// low-level cause kept for the log). An engine failure also names its kind ("password-needed",
// "cancelled"…), so the page can act on what went wrong without reading the wording.
struct Reply {
  enum class Kind { Json, Bytes, Error };
  Kind kind = Kind::Json;
  nlohmann::json value;
  SharedBytes bytes;
  std::string contentType;
  std::string message;
  std::string cause;
  std::string errorKind;  // empty for a host command's sentence

  static Reply json(nlohmann::json value);
  static Reply null() { return json(nullptr); }
  static Reply raw(SharedBytes bytes, std::string contentType = "application/octet-stream");
  static Reply error(std::string message, std::string cause = {});
  static Reply failure(std::string errorKind, std::string message, std::string cause = {});

  // What the page's promise rejects with: {message}, and {kind} when the failure has one.
  nlohmann::json rejection() const;
};

struct Request {
  nlohmann::json args = nlohmann::json::object();
  // The raw body of a bytes call (ipc scheme); empty for JSON calls.
  SharedBytes body;
};

enum class ArgType { String, Number, Boolean, Object, Array, ByteArray };

struct ArgSpec {
  std::string name;
  ArgType type;
  bool optional = false;
  // The argument may be left out when the call carries a raw body instead (write_file's bytes).
  bool orBody = false;
};

// Where a command runs: on the main thread (window, dialogs, quick answers), on the file thread
// (one after another, so long reads and writes never stall the window), or on the engine's
// worker pool (parsing, rendering and rewriting PDFs, side by side).
enum class RunOn { Main, Files, Engine };

using Respond = std::function<void(Reply)>;
using Handler = std::function<void(const Request&, Respond)>;

struct Command {
  std::string name;
  std::vector<ArgSpec> args;
  RunOn runOn = RunOn::Main;
  Handler handler;
  // How soon an engine command runs among the waiting ones, unless the call says otherwise.
  Urgency urgency = Urgency::Soon;
};

// Adapts a handler that answers before it returns.
Handler answerNow(std::function<Reply(const Request&)> fn);

// The fixed set of commands the page may call. A name outside it is unknown.
class CommandSet {
 public:
  void add(Command command);
  const Command* find(const std::string& name) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, Command> commands_;
};

// The argument error for a call, checked before the command runs; nothing when the call fits.
std::optional<std::string> checkArguments(const Command& command, const Request& request);

std::string unknownCommandMessage(const std::string& name);

// Runs a command on the calling thread and waits for its reply: for tests and the CLI-like
// paths where no main loop runs. Argument errors and unknown names answer as errors.
Reply callNow(const CommandSet& commands, const std::string& name, Request request);

}  // namespace pv
