/*
 * Lets one process per user and identifier act as the running instance and passes later launches
 * to it over a Unix socket. An flock on a lock file decides which: the holder listens and serves
 * requests on a thread of its own, while others send their working directory and arguments and
 * wait for "ok". The lock must be held before the socket path is touched and given up after the
 * socket is removed. A claim with neither a server nor a hand-over leaves the caller to run on its
 * own.
 */
#include "single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "common/log.h"

namespace pv {
namespace {

constexpr std::string_view kMagic = "PVSL1";
constexpr std::size_t kMaxRequest = 1 << 20;

// Makes `folder` when missing; then it must be a folder (not a link) owned by this user, and
// is made owner-only if it was not.
bool privateFolder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_uid != ::getuid()) {
    return false;
  }
  // 0755 & 077 is 055, so such a folder is narrowed to 0700.
  return (info.st_mode & 077) == 0 || ::chmod(folder.c_str(), 0700) == 0;
}

// Whatever is at the socket's path must be a socket of this user's: a link, or a socket that
// another user made, could lead the hand-over to a listener that is not ours.
bool isOwnSocket(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) &&
         info.st_uid == ::getuid();
}

bool peerIsThisUser(int fd) {
  struct ucred peer {};
  socklen_t length = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
         peer.uid == ::getuid();
}

bool fillAddress(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const auto& text = path.native();
  // The path needs its closing NUL too: with Linux's 108-byte sun_path, 107 bytes is the longest
  // that fits.
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

// Fields separated by NUL bytes: file names need not be valid text, so no JSON here.
std::string encode(const LaunchRequest& request) {
  std::string message(kMagic);
  message += '\0';
  message += request.workingDirectory;
  for (const auto& argument : request.arguments) {
    message += '\0';
    message += argument;
  }
  return message;
}

bool decode(const std::string& message, LaunchRequest& request) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    auto end = message.find('\0', start);
    // For the last field `end` is npos; the count is then huge and substr stops at the end of the
    // text.
    fields.push_back(message.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Magic and working directory are required, arguments are not: "PVSL1", "/home", "a.pdf" gives
  // one argument, and two fields give none.
  if (fields.size() < 2 || fields[0] != kMagic) return false;
  request.workingDirectory = fields[1];
  request.arguments.assign(fields.begin() + 2, fields.end());
  return true;
}

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that would end the
    // process. A send may take only part of the data, hence the loop.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool waitReadable(int fd, int milliseconds) {
  pollfd entry{fd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&entry, 1, milliseconds);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// Hands the request over and waits for the running instance to confirm it.
bool handOver(const std::filesystem::path& socketPath, const LaunchRequest& request) {
  sockaddr_un address;
  if (!fillAddress(socketPath, address) || !isOwnSocket(socketPath)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool delivered = false;
  // The order matters: the peer's user is checked before anything is sent, and shutting down the
  // write side gives the server the end of input it needs before it answers.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      peerIsThisUser(fd) && writeAll(fd, encode(request)) && ::shutdown(fd, SHUT_WR) == 0 &&
      waitReadable(fd, 5000)) {
    char ack[2];
    delivered = ::recv(fd, ack, sizeof ack, 0) == 2 && std::memcmp(ack, "ok", 2) == 0;
  }
  ::close(fd);
  return delivered;
}

int listenOn(const std::filesystem::path& socketPath) {
  sockaddr_un address;
  if (!fillAddress(socketPath, address)) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // We hold the lock, so whatever socket file is there was left by an instance that died.
  ::unlink(socketPath.c_str());
  // bind creates the socket file with the umask applied, so the file is owner-only from the start.
  const mode_t previous = ::umask(077);
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::umask(previous);
  if (!bound || ::listen(fd, 8) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::filesystem::path instanceFolder(const std::string& identifier) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime == '/') return runtime;
  std::error_code ec;
  auto temporary = std::filesystem::temp_directory_path(ec);
  if (ec) temporary = "/tmp";
  return temporary / (identifier + "-" + std::to_string(::getuid()));
}

InstanceServer::InstanceServer(int lockFd, int listenFd, std::filesystem::path socketPath)
    : lockFd_(lockFd), listenFd_(listenFd), socketPath_(std::move(socketPath)) {}

// The shutdown wakes accept4 in serve(), so the thread can be joined before its descriptor is
// closed. The lock goes last: released sooner, a new instance could bind its socket and have it
// unlinked here.
InstanceServer::~InstanceServer() {
  stopping_ = true;
  ::shutdown(listenFd_, SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
  ::close(listenFd_);
  ::unlink(socketPath_.c_str());
  ::close(lockFd_);
}

void InstanceServer::start(Handler handler) {
  // Set before the thread starts, since serve() reads it there without a lock.
  handler_ = std::move(handler);
  thread_ = std::thread([this] { serve(); });
}

void InstanceServer::serve() {
  while (!stopping_) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // the socket was shut down
    }
    std::string message;
    bool complete = false;
    if (peerIsThisUser(fd)) {
      char chunk[4096];
      // A message over 1 MiB or five silent seconds ends the loop with `complete` false; only the
      // sender's end of input makes it true.
      while (message.size() <= kMaxRequest && waitReadable(fd, 5000)) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          complete = n == 0;
          break;
        }
        message.append(chunk, static_cast<std::size_t>(n));
      }
    }
    LaunchRequest request;
    if (complete && decode(message, request)) {
      // Confirmed before the handler runs, so a slow handler does not use up this sender's wait.
      // The handler runs on this thread, and the next connection waits for it.
      writeAll(fd, "ok");
      ::close(fd);
      handler_(std::move(request));
    } else {
      ::close(fd);
      log::warning("single instance", "ignored a malformed or foreign hand-over");
    }
  }
}

InstanceClaim claimSingleInstance(const std::string& identifier, const LaunchRequest& request,
                                  const std::filesystem::path& folder) {
  const auto base = folder / identifier;
  const auto lockPath = base.string() + ".lock";
  const auto socketPath = std::filesystem::path(base.string() + ".sock");

  InstanceClaim claim;
  if (!privateFolder(folder)) {
    log::warning("single instance", folder.string() + " is not a private folder of this user's");
    return claim;
  }
  int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  struct stat info {};
  if (lockFd < 0 || ::fstat(lockFd, &info) != 0 || info.st_uid != ::getuid()) {
    if (lockFd >= 0) ::close(lockFd);
    log::warning("single instance", "cannot use the instance lock " + lockPath);
    return claim;
  }
  if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0) {
    int listenFd = listenOn(socketPath);
    if (listenFd < 0) {
      log::warning("single instance", "cannot listen on " + socketPath.string());
      ::close(lockFd);
      return claim;
    }
    // The server now owns both descriptors. Keeping lockFd open is what keeps the lock; the kernel
    // drops it if the process dies, so a leftover lock file blocks nobody.
    claim.server = std::make_unique<InstanceServer>(lockFd, listenFd, socketPath);
    return claim;
  }
  ::close(lockFd);
  // Another instance holds the lock; it may still be setting up its socket, so try for a moment.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  // The deadline is checked between tries, so at least one is made, and one that waits for its
  // confirmation can run past it.
  do {
    if (handOver(socketPath, request)) {
      claim.handedOver = true;
      return claim;
    }
    ::usleep(100 * 1000);
  } while (std::chrono::steady_clock::now() < deadline);
  log::warning("single instance", "the running instance did not answer; starting on its own");
  return claim;
}

InstanceClaim claimSingleInstance(const std::string& identifier, const LaunchRequest& request) {
  return claimSingleInstance(identifier, request, instanceFolder(identifier));
}

}  // namespace pv
