#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pv {

// True when the argument names a PDF to open: its full Unicode lower-case form ends in ".pdf"
// and something exists at that path (links followed; a folder passes too). A relative path is
// tested against this process's working directory.
bool isLaunchFile(const std::string& argument);

// The first argument from `first` on that names a PDF, unchanged, or nothing.
std::optional<std::string> chooseLaunchFile(const std::vector<std::string>& arguments,
                                            std::size_t first = 0);

// Files handed over by later launches, held until the page takes them: a launch that arrives
// while the page is still starting (or reloading) must not be lost. Main thread only.
class LaunchInbox {
 public:
  void add(std::string path) { waiting_.push_back(std::move(path)); }
  std::vector<std::string> take() { return std::exchange(waiting_, {}); }

 private:
  std::vector<std::string> waiting_;
};

}  // namespace pv
