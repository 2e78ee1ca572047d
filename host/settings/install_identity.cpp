#include "settings/install_identity.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <span>

#include "app_identity.h"
#include "common/files.h"

namespace pv::settings {
namespace {

// A UUID's text with some room for white space around it; a larger file is not ours.
constexpr std::size_t kMaxStoredBytes = 256;

// The trimmed text of the identity file, or nothing when it is missing, a link, not a regular
// file, someone else's or too large to be an identity.
std::optional<std::string> readStored(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid() &&
      static_cast<std::size_t>(info.st_size) <= kMaxStoredBytes) {
    char buffer[kMaxStoredBytes + 1];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n >= 0 && static_cast<std::size_t>(n) <= kMaxStoredBytes) {
      text.emplace(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  if (!text) return std::nullopt;
  gchar* trimmed = g_strstrip(g_strndup(text->data(), text->size()));
  std::string result(trimmed);
  g_free(trimmed);
  return result;
}

}  // namespace

std::optional<std::filesystem::path> installIdPath() {
  std::filesystem::path base;
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && *state == '/') {
    base = state;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') return std::nullopt;
    base = std::filesystem::path(home) / ".local" / "state";
  }
  return base / std::string(app::kIdentifier) / "install-id";
}

std::string installId() {
  const auto path = installIdPath();
  if (path) {
    // Whatever else sits there (a file planted by hand, another program's data) never goes out
    // with a ping.
    auto stored = readStored(*path);
    if (stored && g_uuid_string_is_valid(stored->c_str())) return *stored;
  }
  gchar* fresh = g_uuid_string_random();  // version 4, lower-case
  std::string id(fresh);
  g_free(fresh);
  if (path) {
    // Failures are ignored: the identity is still answered.
    g_mkdir_with_parents(path->parent_path().c_str(), 0700);
    files::replaceOwnFile(*path,
                          std::span(reinterpret_cast<const std::uint8_t*>(id.data()), id.size()),
                          0600);
  }
  return id;
}

}  // namespace pv::settings
