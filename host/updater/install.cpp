/*
 * Replaces an executable on disk with a signed package. installPackage checks the signature and
 * its trusted comment in memory, then takes the bytes through a TemporaryFile: write, flush, read
 * back and verify, set the mode, close, rename, commit. A failure before the commit returns early,
 * and the TemporaryFile destructor then closes and unlinks whatever was created.
 */
#include "updater/install.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "common/files.h"

namespace pv::updater {
namespace {

// Reads errno itself, so call it directly after the failed call, before another call can overwrite
// the value.
std::string systemCause(const std::string& what) { return what + ": " + std::strerror(errno); }

// The package's temporary file: removed when it goes out of scope unless it was renamed into
// place, so no failure path can leave one behind.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& target) {
    // A bare name such as "app" has no parent path and means the current folder. Staying in the
    // target's folder matters because rename cannot move a file between file systems.
    const auto folder = target.has_parent_path() ? target.parent_path() : ".";
    // Only a name that is already taken is worth another try; other errors end the loop at once.
    // After a failure fd_ stays negative, which is what the caller tests.
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
      path_ = folder / ("." + target.filename().string() + ".update-" +
                        std::to_string(g_random_int()) + ".tmp");
      // Owner-only until verified: nobody runs a half-written or unverified package.
      fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd_ < 0 && errno != EEXIST) break;
    }
    // Kept apart from fd_, because close() resets fd_ while the file still exists and must be
    // unlinked if the rename fails.
    created_ = fd_ >= 0;
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (created_ && !committed_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  // fd_ becomes -1 before the result is known, so the destructor cannot close the same descriptor
  // number again, even when this close reports an error.
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }
  void commit() { committed_ = true; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  bool created_ = false;
  bool committed_ = false;
};

// write may take fewer bytes than it was given: if 60 of 100 go out, the next round writes 40 from
// offset 60. A signal that interrupts the call leads to a retry, and empty data succeeds without a
// write.
bool writeFully(int fd, ByteView data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

InstallOutcome failed(std::string* cause, std::string why) {
  if (cause) *cause = std::move(why);
  return InstallOutcome::Failed;
}

}  // namespace

InstallOutcome installPackage(ByteView package, std::string_view signature, const PublicKey& key,
                              std::string_view vouchedFor, const std::filesystem::path& target,
                              std::string* cause) {
  // Nothing that does not verify reaches the disk.
  if (!verifySignature(package, signature, key, cause)) return InstallOutcome::NotVerified;
  // A missing comment is an empty optional and equals no text, so it is refused even when
  // vouchedFor is "".
  if (const auto comment = trustedComment(signature); comment != vouchedFor) {
    if (cause) {
      *cause = "the signature vouches for \"" + comment.value_or("") + "\", not \"" +
               std::string(vouchedFor) + "\"";
    }
    return InstallOutcome::NotVerified;
  }

  TemporaryFile temporary(target);
  if (temporary.fd() < 0) {
    return failed(cause, systemCause("create a temporary file beside " + target.string()));
  }
  if (!writeFully(temporary.fd(), package)) {
    return failed(cause, systemCause("write " + temporary.path().string()));
  }
  if (::fsync(temporary.fd()) != 0) {
    return failed(cause, systemCause("flush " + temporary.path().string()));
  }
  // What gets renamed into place is what verified, as it lies on the disk.
  std::string readCause;
  auto written = files::readAll(temporary.path(), &readCause);
  if (!written) return failed(cause, readCause);
  std::string verifyCause;
  if (!verifySignature(*written, signature, key, &verifyCause)) {
    return failed(cause, "the package changed on its way to the disk: " + verifyCause);
  }
  // Works on the descriptor, so it has to come before the close. Unlike the mode given to open,
  // this one is not reduced by the umask.
  if (::fchmod(temporary.fd(), 0755) != 0) {
    return failed(cause, systemCause("make " + temporary.path().string() + " executable"));
  }
  // Linux refuses to execute a file that is still open for writing, so the descriptor goes before
  // the file takes the target's name.
  if (!temporary.close()) return failed(cause, systemCause("close " + temporary.path().string()));
  if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
    return failed(cause, systemCause("replace " + target.string()));
  }
  // The temporary name is gone after the rename; without this the destructor would try to unlink
  // it.
  temporary.commit();
  // The rename itself survives a power cut only once the folder is flushed too.
  const auto folder = target.has_parent_path() ? target.parent_path() : ".";
  if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return InstallOutcome::Installed;
}

}  // namespace pv::updater
