/*
 * Gives the page direct access to files by path: read whole, replace whole, or test for existence.
 * Reads answer raw bytes, while a write accepts its data either as a raw body or as a JSON array.
 */
#include <sys/stat.h>

#include <span>

#include "commands/commands.h"
#include "common/files.h"

namespace pv::commands {

namespace {

// A raw body wins over a "data" argument and is not copied. The span points into the request or
// into scratch, so both must outlive its use; the caller therefore declares scratch outside the
// call.
std::span<const std::uint8_t> bytesOf(const Request& request, Bytes& scratch) {
  if (request.body) return *request.body;
  // The JSON form: one number per byte, already checked to be 0-255.
  const auto& data = request.args["data"];
  scratch.reserve(data.size());
  for (const auto& value : data) scratch.push_back(static_cast<std::uint8_t>(value.get<int>()));
  return scratch;
}

}  // namespace

void addFileCommands(CommandSet& set) {
  set.add({"read_file", {{"path", ArgType::String}}, RunOn::Files,
           answerNow([](const Request& request) {
             std::string cause;
             auto data = files::readAll(request.args["path"].get<std::string>(), &cause);
             if (!data) return Reply::error("Could not read the file.", cause);
             return Reply::raw(std::make_shared<const Bytes>(std::move(*data)));
           })});

  set.add({"write_file",
           {{"path", ArgType::String}, {"data", ArgType::ByteArray, false, true}},
           RunOn::Files, answerNow([](const Request& request) {
             Bytes scratch;
             std::string cause;
             if (!files::replaceAtomically(request.args["path"].get<std::string>(),
                                           bytesOf(request, scratch), &cause)) {
               return Reply::error("Could not save the file.", cause);
             }
             return Reply::null();
           })});

  set.add({"path_exists", {{"path", ArgType::String}}, RunOn::Main,
           answerNow([](const Request& request) {
             // stat follows links, so a directory answers true and a link whose target is gone
             // answers false.
             struct stat info {};
             return Reply::json(::stat(request.args["path"].get<std::string>().c_str(), &info) ==
                                0);
           })});
}

}  // namespace pv::commands
