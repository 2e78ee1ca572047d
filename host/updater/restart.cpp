/*
 * Finds the installed executable through /proc/self/exe and replaces the process image with it.
 * The app_restart command does not do this itself: it answers and then calls the callback it was
 * given.
 */
#include "updater/restart.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pv::updater {

std::filesystem::path executableFromLink(std::string_view linkText) {
  constexpr std::string_view kDeleted = " (deleted)";
  if (linkText.ends_with(kDeleted)) linkText.remove_suffix(kDeleted.size());
  return std::filesystem::path(linkText);
}

std::optional<std::filesystem::path> runningExecutable(std::string* cause) {
  std::error_code error;
  const auto link = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    if (cause) *cause = "read /proc/self/exe: " + error.message();
    return std::nullopt;
  }
  return executableFromLink(link.string());
}

std::string restartProcess(const std::vector<std::string>& arguments) {
  std::string cause;
  const auto executable = runningExecutable(&cause);
  if (!executable) return cause;
  // argv borrows the strings' buffers, so arguments must stay unchanged until execv. execv finds
  // the end of the list by the null pointer.
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // A successful execv drops the stdio buffers with the old image, so pending output is written
  // first.
  std::fflush(nullptr);
  ::execv(executable->c_str(), argv.data());
  // Reached only when execv failed, since it does not return otherwise.
  return "start " + executable->string() + ": " + std::strerror(errno);
}

void addRestartCommand(CommandSet& set, std::function<void()> requestRestart) {
  set.add({"app_restart", {}, RunOn::Main,
           [requestRestart = std::move(requestRestart)](const Request&, Respond respond) {
             // Answered before the callback, which may begin closing the window that waits for the
             // reply.
             respond(Reply::null());
             requestRestart();
           }});
}

}  // namespace pv::updater
