/*
 * Registers the commands about the application itself: launch files, settings text, build and
 * version labels, and server endpoints. Each is a small lambda wrapped by answerNow, so it replies
 * before returning. addHostCommands gathers these with the file, open and blob commands.
 */
#include "app_identity.h"
#include "commands/commands.h"
#include "launch_file.h"
#include "settings/client_settings.h"

namespace pv::commands {

void addAppCommands(CommandSet& set, std::vector<std::string> processArguments) {
  // The rule is applied afresh on every call: the file may have appeared or gone since start.
  set.add({"startup_file", {}, RunOn::Main,
           answerNow([arguments = std::move(processArguments)](const Request&) {
             auto file = chooseLaunchFile(arguments, 1);
             return file ? Reply::json(*file) : Reply::null();
           })});

  // Reading and writing the settings both run on the file thread, one after another, so a
  // config_get never overlaps a config_set.
  set.add({"config_get", {}, RunOn::Files, answerNow([](const Request&) {
             return Reply::json(settings::readClientSettingsText());
           })});

  set.add({"config_set", {{"data", ArgType::String}}, RunOn::Files,
           answerNow([](const Request& request) {
             std::string cause;
             if (!settings::writeClientSettingsText(request.args["data"].get<std::string>(),
                                                    &cause)) {
               return Reply::error("Could not save settings.", cause);
             }
             return Reply::null();
           })});

  set.add({"app_build", {}, RunOn::Main,
           answerNow([](const Request&) { return Reply::json(app::buildLabel()); })});
  set.add({"app_version", {}, RunOn::Main,
           answerNow([](const Request&) { return Reply::json(std::string(app::kVersion)); })});
}

// The inbox is captured by reference and must outlive the command set.
void addLaunchInboxCommand(CommandSet& set, LaunchInbox& inbox) {
  set.add({"launch_files_take", {}, RunOn::Main,
           answerNow([&inbox](const Request&) { return Reply::json(inbox.take()); })});
}

void addEndpointCommand(CommandSet& set, const settings::Endpoints& endpoints) {
  // The JSON is built once, at registration, so the endpoints object need not outlive this call.
  set.add({"app_endpoints", {}, RunOn::Main,
           answerNow([value = nlohmann::json{{"apiBase", endpoints.apiBase},
                                             {"webOrigin", endpoints.webOrigin}}](const Request&) {
             return Reply::json(value);
           })});
}

// The launch inbox and endpoint commands are not included; they need their own calls. The blob
// store must outlive the set.
void addHostCommands(CommandSet& set, BlobStore& blobs, std::vector<std::string> arguments) {
  addFileCommands(set);
  addOpenCommands(set);
  addAppCommands(set, std::move(arguments));
  addBlobCommands(set, blobs);
}

}  // namespace pv::commands
