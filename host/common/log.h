#pragma once

#include <string_view>

namespace pv::log {

// Low-level causes go to standard error for whoever reads the log; users only ever see the
// plain sentences that commands answer.
void warning(std::string_view where, std::string_view what);

}  // namespace pv::log
