/*
 * Reads whole files and replaces them so that a reader sees either the old content or the new,
 * never a half-written mix. A replacement goes to a temporary file in the same folder, is flushed
 * to disk and then renamed over the target. Failures come back as an empty result or false, with
 * the system's error text in the optional cause.
 */
#include "common/files.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace pv::files {
namespace {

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
  // Gives up ownership, leaving -1 so the destructor does not close the descriptor again.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// write may take fewer bytes than asked or be interrupted by a signal, so it is repeated from
// where it stopped.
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

}  // namespace

std::optional<Bytes> readAll(const std::filesystem::path& path, std::string* cause) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    setCause(cause, "open " + path.string(), errno);
    return std::nullopt;
  }
  struct stat info {};
  // A directory can be opened read-only, so the type is checked on the open descriptor.
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    if (cause) *cause = path.string() + " is not a regular file";
    return std::nullopt;
  }
  Bytes data;
  // The size is only a hint; the loop reads to the end even if the file has grown since.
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

// Writes beside `target` and renames over it. `mode` is the new file's mode before the umask;
// an existing regular file at `target` passes its own mode on instead.
bool writeAndRename(const std::filesystem::path& target, std::span<const std::uint8_t> data,
                    mode_t mode, std::string* cause) {
  // The temporary file must share the target's folder, because rename cannot cross file systems.
  const auto folder = target.has_parent_path() ? target.parent_path() : ".";
  const std::string base = target.filename().string();

  std::string temporary;
  int rawFd = -1;
  for (int attempt = 0; attempt < 16 && rawFd < 0; ++attempt) {
    // Saving /docs/a.pdf may use /docs/.a.pdf.123.tmp. O_EXCL refuses a name already taken, and
    // only that error leads to another try, up to 16.
    temporary = (folder / ("." + base + "." + std::to_string(g_random_int()) + ".tmp")).string();
    rawFd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (rawFd < 0 && errno != EEXIST) break;
  }
  if (rawFd < 0) {
    setCause(cause, "create temporary file in " + folder.string(), errno);
    return false;
  }
  FileDescriptor fd(rawFd);

  auto fail = [&](const std::string& what) {
    // errno is read before unlink can overwrite it.
    setCause(cause, what, errno);
    ::unlink(temporary.c_str());
    return false;
  };

  struct stat existing {};
  // fchmod ignores the umask, so a file with mode 0640 keeps it, where a new one created with 0666
  // under umask 022 would get 0644.
  if (::lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    ::fchmod(fd.get(), existing.st_mode & 07777);
  }
  if (!writeFully(fd.get(), data)) return fail("write " + temporary);
  // The data must reach the disk before the rename, or a crash could leave the target's name on
  // incomplete content.
  if (::fsync(fd.get()) != 0) return fail("flush " + temporary);
  if (::close(fd.release()) != 0) return fail("close " + temporary);
  // rename() replaces a link at the target itself, never the file it points to.
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail("replace " + target.string());
  return true;
}

}  // namespace

bool replaceAtomically(const std::filesystem::path& requested, std::span<const std::uint8_t> data,
                       std::string* cause) {
  // Saving over a link must update the file it points at, not replace the link.
  std::filesystem::path target = requested;
  // With an error code, these calls report failure instead of throwing.
  std::error_code ec;
  if (std::filesystem::is_symlink(requested, ec)) {
    auto resolved = std::filesystem::canonical(requested, ec);
    if (!ec) target = resolved;
  }
  // 0666 lets the user's umask decide a new file's mode, as a plain write would.
  return writeAndRename(target, data, 0666, cause);
}

// Unlike replaceAtomically, this does not follow a link at the path but replaces it, and the
// caller picks a new file's mode.
bool replaceOwnFile(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                    mode_t mode, std::string* cause) {
  return writeAndRename(path, data, mode, cause);
}

}  // namespace pv::files
