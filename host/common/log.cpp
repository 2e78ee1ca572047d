/*
 * Writes each warning as one line on standard error; a mutex shared by all callers keeps lines
 * from concurrent threads whole.
 */
#include "common/log.h"

#include <cstdio>
#include <mutex>

namespace pv::log {

void warning(std::string_view where, std::string_view what) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::fprintf(stderr, "parvelo-pdf: %.*s: %.*s\n", static_cast<int>(where.size()), where.data(),
               static_cast<int>(what.size()), what.data());
}

}  // namespace pv::log
