#pragma once

#include <filesystem>
#include <string>

namespace pv::server {

// A private folder for one request's or one job's intermediate files, removed with all it holds
// when this object goes.
class WorkFolder {
 public:
  explicit WorkFolder(std::filesystem::path path) : path_(std::move(path)) {}
  ~WorkFolder();
  WorkFolder(WorkFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  WorkFolder& operator=(WorkFolder&&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The server's data folder: the database, the users' stored files, the work folders and the
// server's own keys. Everything in it is readable by the server's user only.
class FileArea {
 public:
  // Creates the folders that are missing and clears work folders a previous run left behind.
  explicit FileArea(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path databasePath() const { return root_ / "pvserver.db"; }
  // Where stored (drive) files live, one file per id, outside any name the user chose.
  std::filesystem::path storedFilesDir() const { return root_ / "files"; }

  // A fresh, empty work folder.
  WorkFolder newWorkFolder(const std::string& purpose) const;

  // A random secret of 32 bytes kept in the data folder under `name`, made on first use. Keys are
  // never built into the program.
  std::string secretKey(const std::string& name) const;

  // Writes `bytes` to `path` through a temporary file and a rename, so no reader ever sees half.
  static void writeAtomically(const std::filesystem::path& path, std::string_view bytes);

 private:
  std::filesystem::path root_;
};

}  // namespace pv::server
