#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "files/file_area.h"
#include "store/store.h"

namespace pv::server {

// One file in a user's drive.
struct DriveFile {
  std::string id;
  std::int64_t userId = 0;
  std::string name;
  std::int64_t size = 0;
  std::string mimeType;
  std::int64_t updatedAt = 0;
};

// What the app reads of a drive file: `id`, `name`, `size`, `mimeType`, `updatedAt` (ISO 8601).
nlohmann::json driveFileJson(const DriveFile& file);

// The users' drives: a row per file in the store, the bytes in the data folder under the file's
// random id, never under a name a user chose. Every lookup names the owner, so one user's
// request never reaches another's file.
class Drive {
 public:
  Drive(Store& store, const FileArea& files);

  // Stores the bytes as a new file of the user; the name is cleaned of folders and controls.
  DriveFile add(std::int64_t userId, const std::string& name, const std::string& mimeType,
                std::string_view bytes);
  // The user's files, newest first.
  std::vector<DriveFile> recent(std::int64_t userId, int limit = 100);
  std::optional<DriveFile> find(std::int64_t userId, const std::string& id);
  // Any user's file: only for the storage listener, whose links are signed by this server.
  std::optional<DriveFile> findSigned(const std::string& id);
  bool remove(std::int64_t userId, const std::string& id);

  std::filesystem::path pathOf(const DriveFile& file) const;

 private:
  Store& store_;
  const FileArea& files_;
};

// A file name as shown and stored: the last path component, without control characters,
// at most 200 bytes, "file" when nothing is left.
std::string cleanFileName(std::string_view name);

// The media type kept for an upload: the one sent, unless it is missing or generic and the name
// tells better.
std::string mediaTypeFor(const std::string& name, const std::string& sent);

}  // namespace pv::server
