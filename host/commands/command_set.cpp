/*
 * Builds replies, keeps the table of commands by name and checks a call's arguments against the
 * command's specs. A caller finds the command, runs checkArguments and only then invokes the
 * handler, which may therefore read its required arguments without testing them again. callNow
 * shows that whole path on one thread.
 */
#include "commands/command_set.h"

#include <future>

namespace pv {

Reply Reply::json(nlohmann::json value) {
  Reply reply;
  reply.kind = Kind::Json;
  reply.value = std::move(value);
  return reply;
}

Reply Reply::raw(SharedBytes bytes, std::string contentType) {
  Reply reply;
  reply.kind = Kind::Bytes;
  reply.bytes = std::move(bytes);
  reply.contentType = std::move(contentType);
  return reply;
}

Reply Reply::error(std::string message, std::string cause) {
  Reply reply;
  reply.kind = Kind::Error;
  reply.message = std::move(message);
  reply.cause = std::move(cause);
  return reply;
}

Reply Reply::failure(std::string errorKind, std::string message, std::string cause) {
  Reply reply = error(std::move(message), std::move(cause));
  reply.errorKind = std::move(errorKind);
  return reply;
}

// The cause is left out on purpose: it is for the log, not the page.
nlohmann::json Reply::rejection() const {
  nlohmann::json value = {{"message", message}};
  if (!errorKind.empty()) value["kind"] = errorKind;
  return value;
}

Handler answerNow(std::function<Reply(const Request&)> fn) {
  return [fn = std::move(fn)](const Request& request, Respond respond) { respond(fn(request)); };
}

void CommandSet::add(Command command) {
  // Copied first, because the command, name included, is moved into the map on the next line.
  // Adding a name twice replaces the earlier command.
  auto name = command.name;
  commands_.insert_or_assign(std::move(name), std::move(command));
}

// The pointer stays valid while other commands are added, since map nodes do not move.
const Command* CommandSet::find(const std::string& name) const {
  auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandSet::names() const {
  std::vector<std::string> result;
  for (const auto& [name, command] : commands_) result.push_back(name);
  return result;
}

namespace {

const char* typeName(ArgType type) {
  switch (type) {
    case ArgType::String: return "a string";
    case ArgType::Number: return "a number";
    case ArgType::Boolean: return "a boolean";
    case ArgType::Object: return "an object";
    case ArgType::Array: return "a list";
    case ArgType::ByteArray: return "an array of byte values 0-255";
  }
  return "a value";
}

bool hasType(const nlohmann::json& value, ArgType type) {
  switch (type) {
    case ArgType::String: return value.is_string();
    case ArgType::Number: return value.is_number();
    case ArgType::Boolean: return value.is_boolean();
    case ArgType::Object: return value.is_object();
    case ArgType::Array: return value.is_array();
    case ArgType::ByteArray:
      if (!value.is_array()) return false;
      for (const auto& item : value) {
        if (!item.is_number_integer() && !item.is_number_unsigned()) return false;
        // An unsigned value too large for int64 wraps to a negative number and is refused by the
        // range test below, so 0 to 255 is all that passes.
        const auto n = item.get<std::int64_t>();
        if (n < 0 || n > 255) return false;
      }
      return true;
  }
  return false;
}

}  // namespace

// Reports the first problem in spec order and ignores keys that no spec names.
std::optional<std::string> checkArguments(const Command& command, const Request& request) {
  if (!request.args.is_object()) {
    return "invalid args for command " + command.name + ": the arguments must be an object";
  }
  for (const auto& spec : command.args) {
    auto it = request.args.find(spec.name);
    // An explicit null counts as a missing key. For write_file with only a path and no raw body,
    // the answer is "invalid args for command write_file: missing required key data".
    if (it == request.args.end() || it->is_null()) {
      if (spec.optional || (spec.orBody && request.body)) continue;
      return "invalid args for command " + command.name + ": missing required key " + spec.name;
    }
    if (!hasType(*it, spec.type)) {
      return "invalid args for command " + command.name + ": " + spec.name + " must be " +
             typeName(spec.type);
    }
  }
  return std::nullopt;
}

std::string unknownCommandMessage(const std::string& name) { return "unknown command " + name; }

Reply callNow(const CommandSet& commands, const std::string& name, Request request) {
  const Command* command = commands.find(name);
  if (!command) return Reply::error(unknownCommandMessage(name));
  if (auto problem = checkArguments(*command, request)) return Reply::error(*problem);
  std::promise<Reply> answer;
  auto future = answer.get_future();
  // The handler must answer exactly once: with no answer the get below blocks forever, and a
  // second set_value throws. Capturing the promise by reference works because this frame waits for
  // the answer.
  command->handler(request, [&answer](Reply reply) { answer.set_value(std::move(reply)); });
  return future.get();
}

}  // namespace pv
