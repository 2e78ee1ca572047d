/*
 * Turns an event into one line on standard error, stamped in UTC to the millisecond. The three
 * public functions differ only in the level word they pass to a shared writer, which builds and
 * cleans the text first and then holds a process-wide lock just to print, so lines from different
 * threads do not mix.
 */
#include "log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace pv::server::log {
namespace {

// A function-local static is built on first use, so logging also works while other globals are
// still being set up.
std::mutex& lineMutex() {
  static std::mutex mutex;
  return mutex;
}

void write(const char* level, std::string_view area, std::string_view message) {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The part within the second: 1700000000007 ms gives 7, which "%03d" prints as 007.
  auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
  // Control characters from the outside (a path, an address) must not forge extra log lines.
  std::string clean(message);
  for (char& c : clean) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  std::lock_guard lock(lineMutex());
  // `area` is a view without a promised terminator, so its length goes along through "%.*s".
  std::fprintf(stderr, "%s.%03dZ %s %.*s: %s\n", stamp, static_cast<int>(millis), level,
               static_cast<int>(area.size()), area.data(), clean.c_str());
  std::fflush(stderr);
}

}  // namespace

void info(std::string_view area, std::string_view message) { write("info", area, message); }
void warning(std::string_view area, std::string_view message) { write("warn", area, message); }
void error(std::string_view area, std::string_view message) { write("error", area, message); }

}  // namespace pv::server::log
