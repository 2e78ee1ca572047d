#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pv {

// True when the argument names a PDF to open: its full Unicode lower-case form ends in ".pdf"
// and something exists at that path (links followed; a folder passes too). A relative path is
// tested against this process's working directory.
bool isLaunchFile(const std::string& argument);

// The first argument from `first` on that names a PDF, unchanged, or nothing.
std::optional<std::string> chooseLaunchFile(const std::vector<std::string>& arguments,
                                            std::size_t first = 0);

}  // namespace pv
