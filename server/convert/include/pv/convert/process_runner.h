#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace pv::convert {

// A folder of its own under the system's temporary folder, removed with everything in it when
// the object goes, whatever happened in between.
class TempFolder {
 public:
  // Raises std::runtime_error when the folder cannot be made.
  explicit TempFolder(const std::string& prefix = "pvserver-");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct ProcessLimits {
  std::chrono::milliseconds timeLimit{std::chrono::minutes(5)};
  // Address space of the program and of everything it starts (RLIMIT_AS is inherited).
  std::size_t memoryBytes = std::size_t{4} << 30;
  // Output kept of each stream; the rest is read and dropped so the program never blocks.
  std::size_t outputCap = 64 * 1024;
};

struct ProcessResult {
  int exitCode = -1;  // -1 when the program did not exit by itself
  int signal = 0;     // the signal that ended it, when one did
  bool timedOut = false;
  bool stopped = false;  // ended because the caller asked
  std::string out;       // standard output, at most outputCap bytes
  std::string err;       // standard error, at most outputCap bytes

  bool succeeded() const { return exitCode == 0 && !timedOut && !stopped; }
  // One line for the log: how it ended and the tail of its error output.
  std::string describe() const;
};

// Runs `argv` (argv[0] looked up on PATH) without a shell, in `workDir`, in a process group of
// its own, with HOME and TMPDIR pointing into `workDir` and `extraEnv` added to the server's
// environment. When the time limit passes or `stop` is requested the whole group is killed; it is
// killed too once the program itself exits, so nothing it started outlives the call. Standard
// input is empty. Raises std::runtime_error when the program cannot be started.
ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::filesystem::path& workDir, const ProcessLimits& limits,
                         const std::vector<std::pair<std::string, std::string>>& extraEnv = {},
                         std::stop_token stop = {});

}  // namespace pv::convert
