#include "settings/install_identity.h"

#include <glib.h>

#include <cstdlib>
#include <span>

#include "app_identity.h"
#include "common/files.h"

namespace pv::settings {

std::filesystem::path installIdPath() {
  std::filesystem::path base;
  if (const char* appData = std::getenv("APPDATA")) {
    base = appData;
  } else {
    std::error_code ec;
    base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
  }
  return base / std::string(app::kProductName) / "install-id";
}

std::string installId() {
  const auto path = installIdPath();
  if (auto stored = files::readAll(path)) {
    std::string text(stored->begin(), stored->end());
    gchar* trimmed = g_strstrip(g_strdup(text.c_str()));
    std::string id(trimmed);
    g_free(trimmed);
    if (!id.empty()) return id;
  }
  gchar* fresh = g_uuid_string_random();  // version 4, lower-case
  std::string id(fresh);
  g_free(fresh);
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  files::replaceAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(id.data()),
                                           id.size()));
  return id;
}

}  // namespace pv::settings
