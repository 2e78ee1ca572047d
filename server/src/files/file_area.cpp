/*
 * Lays out the data folder and handles what needs care on disk: private work folders, lasting keys
 * and whole-file writes. The constructor must run first, since the other methods rely on the
 * folders it makes.
 */
#include "files/file_area.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

#include "log.h"

namespace pv::server {
namespace fs = std::filesystem;

WorkFolder::~WorkFolder() {
  // A folder that was moved from has an empty path and leaves the removal to its new owner.
  if (path_.empty()) return;
  std::error_code error;
  // Takes an error code because an exception leaving a destructor would end the program.
  fs::remove_all(path_, error);
  if (error) log::warning("files", "could not remove " + path_.string() + ": " + error.message());
}

FileArea::FileArea(fs::path root) : root_(std::move(root)) {
  ::umask(077);
  for (const fs::path& dir : {root_, storedFilesDir(), root_ / "work", root_ / "keys"}) {
    fs::create_directories(dir);
  }
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(root_ / "work", error)) {
    fs::remove_all(entry.path(), error);
  }
}

WorkFolder FileArea::newWorkFolder(const std::string& purpose) const {
  std::string pattern = (root_ / "work" / (purpose + "-XXXXXX")).string();
  // mkdtemp replaces the six X in place, so `pattern` then holds the real path.
  if (!::mkdtemp(pattern.data())) {
    throw std::system_error(errno, std::generic_category(), "cannot create a work folder");
  }
  return WorkFolder(pattern);
}

std::string FileArea::secretKey(const std::string& name) const {
  fs::path path = root_ / "keys" / name;
  std::string key(32, '\0');
  if (std::ifstream in{path, std::ios::binary}) {
    in.read(key.data(), static_cast<std::streamsize>(key.size()));
    // A short file is an error and is not replaced, since a new key would void everything made
    // with the old one.
    if (in.gcount() == static_cast<std::streamsize>(key.size())) return key;
    throw std::runtime_error("the key file " + path.string() + " is damaged");
  }
  randombytes_buf(key.data(), key.size());
  // O_EXCL: when two starts race, one writes and both then read the same key.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd >= 0) {
    bool ok = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    // Synced even after a short write, while "&& ok" keeps that earlier failure.
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot write the key file " + path.string());
    return key;
  }
  if (errno == EEXIST) return secretKey(name);
  throw std::system_error(errno, std::generic_category(), "cannot create " + path.string());
}

void FileArea::writeAtomically(const fs::path& path, std::string_view bytes) {
  fs::path temp = path;
  // The temporary file sits beside the target, so the rename stays within one file system. A
  // failed write throws before it and leaves the old file as it was.
  temp += ".partial";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) throw std::runtime_error("cannot write " + temp.string());
  }
  fs::rename(temp, path);
}

}  // namespace pv::server
