#include "updater/updater_commands.h"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <memory>
#include <system_error>
#include <thread>

#include "common/log.h"

namespace pv::updater {
namespace {

constexpr const char* kCheckFailed = "Could not check for updates.";

struct Shared {
  UpdaterConfig config;
  Emit emit;
  // Two installs at once (the update bar and the settings dialog) would race for the same file.
  std::atomic<bool> installing{false};
  // What this run's checks offered, by version: an install takes exactly one of these, so the
  // page cannot be offered one release and get another because the feed changed meanwhile.
  std::mutex mutex;
  std::map<std::string, Release> offered;
};

// Runs `work` on a new thread and answers its reply from there. The commands are queued as
// RunOn::Files, whose answer may be given from any thread: the dispatcher carries it to the main
// thread. False, with nothing answered, when no thread can be started.
template <typename Work>
bool onOwnThread(const char* command, const Respond& respond, Work work) {
  try {
    std::thread([respond, work = std::move(work)]() mutable { respond(work()); }).detach();
    return true;
  } catch (const std::system_error& error) {
    log::warning(command, error.what());
    return false;
  }
}

}  // namespace

void addUpdaterCommands(CommandSet& set, UpdaterConfig config, Emit emit) {
  auto shared = std::make_shared<Shared>();
  shared->config = std::move(config);
  shared->emit = std::move(emit);

  set.add({"update_check", {}, RunOn::Files, [shared](const Request&, Respond respond) {
             const bool started = onOwnThread("update_check", respond, [shared] {
               std::string cause;
               auto release = checkForUpdate(shared->config, &cause);
               if (!cause.empty()) return Reply::error(kCheckFailed, cause);
               if (!release) return Reply::null();
               {
                 std::lock_guard lock(shared->mutex);
                 shared->offered.insert_or_assign(release->version, *release);
               }
               return Reply::json(offerJson(*release, shared->config.currentVersion));
             });
             if (!started) respond(Reply::error(kCheckFailed, "no thread for the check"));
           }});

  set.add({"update_install",
           {{"version", ArgType::String}, {"url", ArgType::String}},
           RunOn::Files, [shared](const Request& request, Respond respond) {
             const auto version = request.args["version"].get<std::string>();
             const auto url = request.args["url"].get<std::string>();
             std::optional<Release> release;
             {
               std::lock_guard lock(shared->mutex);
               if (auto found = shared->offered.find(version);
                   found != shared->offered.end() && found->second.url == url) {
                 release = found->second;
               }
             }
             if (!release) {
               respond(Reply::error("No update is available.",
                                    version + " from " + url + " was not offered in this run"));
               return;
             }
             if (shared->installing.exchange(true)) {
               respond(Reply::error("An update is already being installed."));
               return;
             }
             const bool started = onOwnThread("update_install", respond, [shared, release] {
               auto result = installRelease(
                   shared->config, *release, [&shared](std::uint64_t downloaded, std::uint64_t total) {
                     if (shared->emit) {
                       shared->emit("update-progress",
                                    {{"downloaded", downloaded}, {"total", total}});
                     }
                   });
               shared->installing = false;
               if (!result.installed) return Reply::error(result.sentence, result.cause);
               return Reply::null();
             });
             if (!started) {
               shared->installing = false;
               respond(Reply::error("Could not install the update.", "no thread for the download"));
             }
           }});
}

}  // namespace pv::updater
