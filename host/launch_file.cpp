/*
 * Picks the PDF to open from a launch's arguments by testing each in order, first its ending
 * without regard to case, then whether its path exists.
 */
#include "launch_file.h"

#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <string_view>

namespace pv {
namespace {

std::string lowerCase(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    gchar* lower = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
    std::string result(lower);
    g_free(lower);
    return result;
  }
  // Not UTF-8 (a raw file name): only ASCII letters can be lowered safely.
  std::string result = text;
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(g_ascii_tolower(c)); });
  return result;
}

}  // namespace

bool isLaunchFile(const std::string& argument) {
  // The cheap name test comes first, so only names such as "Report.PDF" reach the file system.
  if (!std::string_view(lowerCase(argument)).ends_with(".pdf")) return false;
  struct stat info {};
  // Uses the argument as given, since the lower-case form may name a different file.
  return ::stat(argument.c_str(), &info) == 0;
}

std::optional<std::string> chooseLaunchFile(const std::vector<std::string>& arguments,
                                            std::size_t first) {
  // A start at or past the end skips the loop and yields nothing.
  for (std::size_t i = first; i < arguments.size(); ++i) {
    if (isLaunchFile(arguments[i])) return arguments[i];
  }
  return std::nullopt;
}

}  // namespace pv
