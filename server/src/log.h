#pragma once

#include <string_view>

namespace pv::server::log {

// One line per event on standard error: time, level, area, message. Callers pass what happened
// and its low-level cause, never a password, token, code, request body or file content.
void info(std::string_view area, std::string_view message);
void warning(std::string_view area, std::string_view message);
void error(std::string_view area, std::string_view message);

}  // namespace pv::server::log
