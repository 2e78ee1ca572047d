#include "pv/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <utility>

namespace pv::files {
namespace {

// The kernel gives up after 40 links in one lookup; so do we.
constexpr int kMaxLinks = 40;

void setCause(std::string* cause, const std::string& what, int error) {
  if (cause) *cause = what + ": " + std::strerror(error);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

bool writeFully(int fd, std::span<const std::uint8_t> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::filesystem::path folderOf(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// The kernel's rule for following a link (fs.protected_symlinks): in a sticky folder that
// everyone may write to, only a link owned by the follower or by the folder's owner is
// followed.
bool mayFollow(const struct stat& link, const std::filesystem::path& folder) {
  struct stat holder {};
  if (::stat(folder.c_str(), &holder) != 0) return false;
  const bool shared = (holder.st_mode & S_ISVTX) != 0 && (holder.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == ::geteuid() || link.st_uid == holder.st_uid;
}

// The file that writing to `path` means: `path` itself, or the end of the chain of links it
// starts, which need not exist yet.
std::optional<std::filesystem::path> resolveLinks(std::filesystem::path path, std::string* cause) {
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    const auto folder = folderOf(path);
    if (!mayFollow(link, folder)) {
      if (cause) {
        *cause = path.string() + " is a link that another user made in a shared folder; not "
                                 "writing through it";
      }
      return std::nullopt;
    }
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(path, ec);
    if (ec) {
      setCause(cause, "read link " + path.string(), ec.value());
      return std::nullopt;
    }
    path = target.is_absolute() ? target : folder / target;
  }
  setCause(cause, "resolve " + path.string(), ELOOP);
  return std::nullopt;
}

std::string randomSuffix() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix(12, '0');
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kDigits - 2);
  for (char& c : suffix) c = kDigits[pick(generator)];
  return suffix;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> readAll(const std::filesystem::path& path,
                                                 std::string* cause) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    setCause(cause, "open " + path.string(), errno);
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    if (cause) *cause = path.string() + " is not a regular file";
    return std::nullopt;
  }
  std::vector<std::uint8_t> data;
  data.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t chunk[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      setCause(cause, "read " + path.string(), errno);
      return std::nullopt;
    }
    if (n == 0) break;
    data.insert(data.end(), chunk, chunk + n);
  }
  return data;
}

namespace {

// Writes `data` beside `target` and renames it over. `existing` is the regular file there, whose
// exact permission bits the new file takes; without one the new file gets `newMode` less the
// umask.
bool writeAndRename(const std::filesystem::path& target, std::span<const std::uint8_t> data,
                    const struct stat* existing, mode_t newMode, std::string* cause) {
  const auto folder = folderOf(target);
  // A replacement starts no wider than the file it replaces and then takes its exact bits.
  const mode_t createMode = existing ? (existing->st_mode & 0666) : newMode;

  std::string temporary;
  int rawFd = -1;
  for (int attempt = 0; attempt < 16 && rawFd < 0; ++attempt) {
    temporary = (folder / ("." + target.filename().string() + "." + randomSuffix() + ".tmp"))
                    .string();
    rawFd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   createMode);
    if (rawFd < 0 && errno != EEXIST) break;
  }
  if (rawFd < 0) {
    setCause(cause, "create a temporary file in " + folder.string(), errno);
    return false;
  }
  FileDescriptor fd(rawFd);

  auto fail = [&](const std::string& what) {
    setCause(cause, what, errno);
    ::unlink(temporary.c_str());
    return false;
  };

  if (existing && ::fchmod(fd.get(), existing->st_mode & 07777) != 0) {
    return fail("set the permissions of " + temporary);
  }
  if (!writeFully(fd.get(), data)) return fail("write " + temporary);
  if (::fsync(fd.get()) != 0) return fail("flush " + temporary);
  if (::close(fd.release()) != 0) return fail("close " + temporary);
  // rename() replaces a link at the target itself, never the file it points to.
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail("replace " + target.string());
  return true;
}

}  // namespace

bool replaceAtomically(const std::filesystem::path& requested, std::span<const std::uint8_t> data,
                       std::string* cause) {
  const auto resolved = resolveLinks(requested, cause);
  if (!resolved) return false;
  const std::filesystem::path& target = *resolved;
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    if (cause) *cause = target.string() + " exists and is not a regular file";
    return false;
  }
  // A new file gets what the umask allows of 0666, as a plain write would.
  return writeAndRename(target, data, exists ? &existing : nullptr, 0666, cause);
}

bool replaceOwnFile(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                    mode_t mode, std::string* cause) {
  struct stat existing {};
  const bool regular = ::lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  return writeAndRename(path, data, regular ? &existing : nullptr, mode, cause);
}

}  // namespace pv::files
