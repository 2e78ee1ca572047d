#include "pv/convert/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace pv::convert {
namespace {

using Clock = std::chrono::steady_clock;

// How often a running program is checked for having exited while its output stays quiet.
constexpr int kPollIntervalMs = 50;
// Standard error shown in a log line: the end is where programs say why they failed.
constexpr std::size_t kDescribedErrorTail = 600;

std::system_error systemError(const std::string& doing) {
  return std::system_error(errno, std::generic_category(), doing);
}

// The program's path on PATH, found before forking: the child may only make async-signal-safe
// calls, and a PATH search allocates.
std::string resolveProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const auto end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  throw std::runtime_error(name + " is not installed (not found on PATH)");
}

// Owns a file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};

Pipe makePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw systemError("could not make a pipe");
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

// Reads what is there without blocking; false at end of stream.
bool drain(int fd, std::string& into, std::size_t cap) {
  std::array<char, 16384> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) {
      const auto room = cap > into.size() ? cap - into.size() : 0;
      into.append(buffer.data(), std::min(room, static_cast<std::size_t>(n)));
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

}  // namespace

TempFolder::TempFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw systemError("could not make a temporary folder");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ProcessResult::describe() const {
  std::string text;
  if (timedOut) {
    text = "ran past its time limit";
  } else if (stopped) {
    text = "was stopped";
  } else if (signal != 0) {
    text = "was killed by signal " + std::to_string(signal);
  } else {
    text = "exited with status " + std::to_string(exitCode);
  }
  if (!err.empty()) {
    text += ": " + (err.size() > kDescribedErrorTail ? "…" + err.substr(err.size() - kDescribedErrorTail) : err);
  }
  return text;
}

ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::filesystem::path& workDir, const ProcessLimits& limits,
                         const std::vector<std::pair<std::string, std::string>>& extraEnv,
                         std::stop_token stop) {
  if (argv.empty()) throw std::invalid_argument("runProcess needs a program");
  const std::string program = resolveProgram(argv[0]);

  // Everything the child needs is built here, before fork.
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envText;
  const std::vector<std::pair<std::string, std::string>> fixed = {
      {"HOME", workDir.string()}, {"TMPDIR", workDir.string()}};
  auto overridden = [&](const std::string& entry) {
    const auto name = entry.substr(0, entry.find('='));
    for (const auto& list : {fixed, extraEnv}) {
      for (const auto& [key, value] : list) {
        if (key == name) return true;
      }
    }
    return false;
  };
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    if (!overridden(*e)) envText.emplace_back(*e);
  }
  for (const auto& list : {fixed, extraEnv}) {
    for (const auto& [key, value] : list) envText.push_back(key + "=" + value);
  }
  std::vector<char*> env;
  for (auto& entry : envText) env.push_back(entry.data());
  env.push_back(nullptr);
  const std::string dir = workDir.string();
  const rlim_t memory = static_cast<rlim_t>(limits.memoryBytes);

  Pipe out = makePipe();
  Pipe err = makePipe();
  Pipe exec = makePipe();  // closed by a successful exec; carries errno when exec fails

  const pid_t pid = ::fork();
  if (pid < 0) throw systemError("could not start " + argv[0]);
  if (pid == 0) {
    // Child: async-signal-safe calls only.
    ::setpgid(0, 0);
    const struct rlimit limit = {memory, memory};
    ::setrlimit(RLIMIT_AS, &limit);
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, 0);
    ::dup2(out.write.get(), 1);
    ::dup2(err.write.get(), 2);
    // Descriptors the server opened without close-on-exec (sockets) must not leak into the
    // program: it could keep a client's connection open long after the answer.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    int code = 0;
    if (::chdir(dir.c_str()) != 0) {
      code = errno;
    } else {
      ::execve(program.c_str(), args.data(), env.data());
      code = errno;
    }
    (void)!::write(exec.write.get(), &code, sizeof code);
    ::_exit(127);
  }
  // Parent: also set the group here, so a kill right after fork reaches it.
  ::setpgid(pid, pid);
  out.write.reset();
  err.write.reset();
  exec.write.reset();

  int execError = 0;
  const bool execFailed = ::read(exec.read.get(), &execError, sizeof execError) == sizeof execError;

  ProcessResult result;
  ::fcntl(out.read.get(), F_SETFL, O_NONBLOCK);
  ::fcntl(err.read.get(), F_SETFL, O_NONBLOCK);
  const auto deadline = Clock::now() + limits.timeLimit;
  bool outOpen = true;
  bool errOpen = true;
  bool exited = false;
  while (!execFailed) {
    std::array<pollfd, 2> fds = {pollfd{outOpen ? out.read.get() : -1, POLLIN, 0},
                                 pollfd{errOpen ? err.read.get() : -1, POLLIN, 0}};
    ::poll(fds.data(), fds.size(), kPollIntervalMs);
    if (outOpen) outOpen = drain(out.read.get(), result.out, limits.outputCap);
    if (errOpen) errOpen = drain(err.read.get(), result.err, limits.outputCap);
    // The program has exited when the group leader has, even if something it started still
    // holds the pipes: WNOWAIT keeps the leader a zombie so the group id stays ours to kill.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      exited = true;
      break;
    }
    if (stop.stop_requested()) {
      result.stopped = true;
      break;
    }
    if (Clock::now() >= deadline) {
      result.timedOut = true;
      break;
    }
  }
  ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (exited || execFailed) {
    // Whatever is still buffered in the pipes belongs to the output.
    if (outOpen) drain(out.read.get(), result.out, limits.outputCap);
    if (errOpen) drain(err.read.get(), result.err, limits.outputCap);
  }
  if (execFailed) {
    errno = execError;
    throw systemError("could not start " + argv[0]);
  }
  if (WIFEXITED(status) && !result.timedOut && !result.stopped) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace pv::convert
