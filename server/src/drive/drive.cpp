/*
 * Keeps users' files as a row in drive_files for the details and a file on disk, named by the
 * row's id, for the bytes. add cleans the name, settles the media type, writes the bytes and then
 * inserts the row; remove goes the other way and deletes the row first. Lookups return DriveFile
 * records, which driveFileJson turns into the form sent to clients. Most lookups are tied to the
 * owner, but findSigned goes by id alone.
 */
#include "drive/drive.h"

#include <ctime>
#include <fstream>

#include "auth/accounts.h"
#include "auth/secrets.h"
#include "log.h"

namespace pv::server {
namespace {

// The order is shared by the queries, the INSERT in add and the positions in readFile, so change
// them together.
constexpr const char* kColumns = "id, user_id, name, size, mime_type, updated_at";

DriveFile readFile(const Row& row) {
  return DriveFile{row.text(0),    row.integer(1), row.text(2),
                   row.integer(3), row.text(4),    row.integer(5)};
}

// Only the text is lowered, so the suffix must be given in lower case: ".pdf" matches
// "REPORT.PDF", but ".PDF" would match nothing.
bool endsWithNoCase(const std::string& text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[text.size() - suffix.size() + i])) !=
        suffix[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

nlohmann::json driveFileJson(const DriveFile& file) {
  std::time_t seconds = file.updatedAt;
  std::tm utc{};
  // The time is formatted in UTC, as the closing Z promises: 0 becomes "1970-01-01T00:00:00Z". The
  // owner's id is left out of the answer.
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return {{"id", file.id},
          {"name", file.name},
          {"size", file.size},
          {"mimeType", file.mimeType},
          {"updatedAt", stamp}};
}

std::string cleanFileName(std::string_view name) {
  // Both kinds of slash count, so "C:\docs\a.pdf" and "docs/a.pdf" each become "a.pdf".
  auto slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string clean;
  for (unsigned char c : name) {
    // Drops control characters but keeps bytes from 0x80 up, which UTF-8 needs for non-ASCII
    // letters.
    if (c >= 0x20 && c != 0x7f) clean += static_cast<char>(c);
  }
  if (clean.size() > 200) {
    // Steps back to the start of a character so none is split. If a three-byte character fills
    // bytes 199 to 201, byte 200 is a continuation byte, the cut moves to 199 and the whole
    // character goes.
    std::size_t cut = 200;
    while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xc0) == 0x80) --cut;  // UTF-8
    clean.resize(cut);
  }
  // Checked last, since the steps above can leave nothing: "docs/" ends up as "file".
  if (clean.empty() || clean == "." || clean == "..") clean = "file";
  return clean;
}

std::string mediaTypeFor(const std::string& name, const std::string& sent) {
  // The type the client sent wins, cut to 100 bytes, unless it is the generic one, which says no
  // more than sending none; then the name decides.
  if (!sent.empty() && sent != "application/octet-stream") return sent.substr(0, 100);
  if (endsWithNoCase(name, ".pdf")) return "application/pdf";
  return "application/octet-stream";
}

Drive::Drive(Store& store, const FileArea& files) : store_(store), files_(files) {
  store_.migrate("drive", {{1,
                            "CREATE TABLE drive_files ("
                            " id TEXT PRIMARY KEY,"
                            " user_id INTEGER NOT NULL REFERENCES users (id) ON DELETE CASCADE,"
                            " name TEXT NOT NULL,"
                            " size INTEGER NOT NULL,"
                            " mime_type TEXT NOT NULL,"
                            " updated_at INTEGER NOT NULL);"
                            "CREATE INDEX drive_files_by_user ON drive_files (user_id, updated_at);"}});
  // add writes straight into this folder, so it has to exist before the first upload.
  std::filesystem::create_directories(files_.storedFilesDir());
}

DriveFile Drive::add(std::int64_t userId, const std::string& name, const std::string& mimeType,
                     std::string_view bytes) {
  DriveFile file{randomToken(16), userId, cleanFileName(name),
                 static_cast<std::int64_t>(bytes.size()), mediaTypeFor(cleanFileName(name), mimeType),
                 unixNow()};
  // The bytes are written before the row, so a listed file already has its content. If the insert
  // fails, the file is removed again and the caller gets the error.
  FileArea::writeAtomically(pathOf(file), bytes);
  try {
    store_.execute("INSERT INTO drive_files (" + std::string(kColumns) +
                       ") VALUES (?, ?, ?, ?, ?, ?)",
                   {file.id, file.userId, file.name, file.size, file.mimeType, file.updatedAt});
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(pathOf(file), ignored);
    throw;
  }
  return file;
}

std::vector<DriveFile> Drive::recent(std::int64_t userId, int limit) {
  std::vector<DriveFile> files;
  // Times are whole seconds, so files added within the same second are ordered by rowid, newest
  // first.
  for (const Row& row : store_.query("SELECT " + std::string(kColumns) +
                                         " FROM drive_files WHERE user_id = ? "
                                         "ORDER BY updated_at DESC, rowid DESC LIMIT ?",
                                     {userId, std::int64_t{limit}})) {
    files.push_back(readFile(row));
  }
  return files;
}

// The owner is part of the query, so another user's file looks the same as one that does not
// exist.
std::optional<DriveFile> Drive::find(std::int64_t userId, const std::string& id) {
  auto rows = store_.query(
      "SELECT " + std::string(kColumns) + " FROM drive_files WHERE id = ? AND user_id = ?",
      {id, userId});
  if (rows.empty()) return std::nullopt;
  return readFile(rows.front());
}

// No owner is checked here, so the caller must have settled that the request may see this file.
std::optional<DriveFile> Drive::findSigned(const std::string& id) {
  auto rows =
      store_.query("SELECT " + std::string(kColumns) + " FROM drive_files WHERE id = ?", {id});
  if (rows.empty()) return std::nullopt;
  return readFile(rows.front());
}

bool Drive::remove(std::int64_t userId, const std::string& id) {
  auto file = find(userId, id);
  if (!file) return false;
  // Once the row is gone the file is gone for the user, so trouble deleting it from disk is only
  // logged and the answer stays true. A file that was already missing is not an error for
  // std::filesystem::remove.
  store_.execute("DELETE FROM drive_files WHERE id = ? AND user_id = ?", {id, userId});
  std::error_code error;
  std::filesystem::remove(pathOf(*file), error);
  if (error) log::warning("drive", "could not remove a stored file: " + error.message());
  return true;
}

std::filesystem::path Drive::pathOf(const DriveFile& file) const {
  // Ids are base64url, so they are plain file names.
  return files_.storedFilesDir() / file.id;
}

}  // namespace pv::server
