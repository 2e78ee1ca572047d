#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace pv {

// What a launch hands to the instance already running: its arguments (program path first) and
// its working directory.
struct LaunchRequest {
  std::vector<std::string> arguments;
  std::string workingDirectory;
};

// Folder of the instance socket and lock: $XDG_RUNTIME_DIR when set, else a folder of this
// user's own in the temporary folder ("<identifier>-<uid>"), so no other user can take the
// socket's name first.
std::filesystem::path instanceFolder(const std::string& identifier);

// The running instance's side: holds the instance lock and listens on a Unix-domain socket named
// after the identifier. Each second launch is received on a background thread and passed to the
// handler there. Only connections from this user are accepted.
class InstanceServer {
 public:
  using Handler = std::function<void(LaunchRequest)>;
  InstanceServer(int lockFd, int listenFd, std::filesystem::path socketPath);
  ~InstanceServer();
  InstanceServer(const InstanceServer&) = delete;
  InstanceServer& operator=(const InstanceServer&) = delete;

  void start(Handler handler);

 private:
  void serve();

  int lockFd_;
  int listenFd_;
  std::filesystem::path socketPath_;
  Handler handler_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

struct InstanceClaim {
  // True when another instance took this launch's request: this process should end.
  bool handedOver = false;
  // The listener when this process is the running instance; empty when it runs on its own
  // because no instance could be reached and none could listen.
  std::unique_ptr<InstanceServer> server;
};

// Becomes the running instance, or hands `request` to the one already running. The folder must
// be a real folder of this user's (made owner-only when missing, and narrowed to owner-only when
// it is ours but open to others); a socket there that is not this user's own is never
// connected to. When the folder cannot be trusted the launch runs on its own.
InstanceClaim claimSingleInstance(const std::string& identifier, const LaunchRequest& request,
                                  const std::filesystem::path& folder);
InstanceClaim claimSingleInstance(const std::string& identifier, const LaunchRequest& request);

}  // namespace pv
