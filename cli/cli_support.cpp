/*
 * Gives the commands their common ground: reading a file whole or mapping it, writing a result,
 * and checking the parts of the command line that several commands share. A command calls need
 * first, which lets it use o.files[0] and, where an output was asked for, *o.output without
 * another test. Mistakes in the command line are thrown as UsageError, failures with files as
 * runtime_error, and main turns the two into different exit statuses.
 */
#include "cli.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "pv/files.h"
#include "pv/page_lists.h"

namespace pv::cli {

pv::Bytes readFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw std::runtime_error(path + ": no such file");
  // One read of the whole file: a stream iterator, a byte at a time, took about 15 ms for 4 MB.
  const auto size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  pv::Bytes data(ec ? 0 : size);
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (ec || !in || in.gcount() != static_cast<std::streamsize>(data.size())) {
    throw std::runtime_error(path + ": could not be read");
  }
  return data;
}

std::string readText(const std::string& path) {
  const pv::Bytes bytes = readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// A constructor that throws gets no destructor call, so each failing path after the open closes fd
// itself.
MappedFile::MappedFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw std::runtime_error(path + ": no such file");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error(path + ": could not be read");
  }
  size_ = static_cast<std::size_t>(info.st_size);
  // mmap refuses a length of 0, so an empty file keeps data_ null and gives an empty view.
  if (size_ > 0) {
    void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) {
      ::close(fd);
      throw std::runtime_error(path + ": could not be read");
    }
    // The mapping stays valid without the descriptor, which can therefore be closed right after.
    data_ = static_cast<const unsigned char*>(mapped);
  }
  ::close(fd);
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) ::munmap(const_cast<unsigned char*>(data_), size_);
}

void writeFile(const std::string& path, const pv::Bytes& data) {
  std::string cause;
  if (!pv::files::replaceAtomically(path, data, &cause)) {
    throw std::runtime_error(path + ": could not be written (" + cause + ")");
  }
}

pv::TextOptions textOptions(const Options& o) {
  pv::TextOptions options;
  options.password = o.password;
  // parseArguments lets at most 86400 s through, so the product, 86,400,000, fits an int.
  options.timeLimitMs = o.timeLimitS * 1000;
  return options;
}

void need(const Options& o, Files files, bool output) {
  if (o.files.empty()) throw UsageError(o.command + " needs a file");
  if (files == Files::One && o.files.size() > 1) throw UsageError(o.command + " takes one file");
  if (output && !o.output) throw UsageError(o.command + " needs -o OUTPUT");
}

std::vector<int> selectedPages(const Options& o, int count) {
  if (!o.pages) {
    std::vector<int> all(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) all[static_cast<std::size_t>(i)] = i;
    return all;
  }
  auto pages = pv::parsePageList(*o.pages, count);
  if (pages.empty()) throw UsageError("\"" + *o.pages + "\" names no page of a " + std::to_string(count) + "-page document");
  return pages;
}

std::pair<std::string, std::string> keyAndValue(const std::string& item, const char* option) {
  const auto at = item.find('=');
  // "title=a=b" gives "title" and "a=b", and "title=" gives an empty value; "=a" is refused for
  // its empty key.
  if (at == std::string::npos || at == 0) {
    throw UsageError(std::string(option) + " takes KEY=VALUE, not \"" + item + "\"");
  }
  return {item.substr(0, at), item.substr(at + 1)};
}

}  // namespace pv::cli
