/*
 * Registers the commands that hand a path or link to the desktop. Those that only pass on one
 * string are built by launching; open_url is written out because it checks its argument first.
 * Each answers null on success, or a fixed sentence for the user with the launcher's cause for the
 * log.
 */
#include <string_view>

#include "commands/commands.h"
#include "platform/launcher.h"

namespace pv::commands {
namespace {

// A command that hands its one string argument to a launcher and answers null or its sentence.
Command launching(std::string name, std::string argument, RunOn runOn,
                  bool (*launch)(const std::string&, std::string*), std::string failure) {
  // The lambda copies the argument name and sentence, since it runs long after this call's
  // parameters are gone.
  return {name, {{argument, ArgType::String}}, runOn,
          answerNow([argument, launch, failure](const Request& request) {
            std::string cause;
            if (!launch(request.args[argument].get<std::string>(), &cause)) {
              return Reply::error(failure, cause);
            }
            return Reply::null();
          })};
}

bool isWebAddress(std::string_view url) {
  return url.starts_with("https://") || url.starts_with("http://");
}

}  // namespace

void addOpenCommands(CommandSet& set) {
  // reveal may wait briefly for the file manager service, so it stays off the main thread.
  set.add(launching("reveal", "path", RunOn::Files, platform::revealInFileManager,
                    "Could not reveal the file."));
  set.add(launching("open_path", "path", RunOn::Main, platform::openWithDefault,
                    "Could not open the file location."));
  set.add(launching("open_file", "path", RunOn::Main, platform::openWithDefault,
                    "Could not open the file."));

  set.add({"open_url", {{"url", ArgType::String}}, RunOn::Main,
           answerNow([](const Request& request) {
             const auto url = request.args["url"].get<std::string>();
             // openWithDefault also opens plain paths for open_path, so the scheme has to be
             // checked before the call.
             if (!isWebAddress(url)) return Reply::error("invalid url");
             std::string cause;
             if (!platform::openWithDefault(url, &cause)) {
               return Reply::error("Could not open the link.", cause);
             }
             return Reply::null();
           })});

  set.add({"open_default_apps_settings", {}, RunOn::Main, answerNow([](const Request&) {
             std::string cause;
             if (!platform::openDefaultAppsSettings(&cause)) {
               return Reply::error("Could not open System Settings.", cause);
             }
             return Reply::null();
           })});
}

}  // namespace pv::commands
