/*
 * Keeps one settings file in the per-user configuration folder, which reading and writing both
 * find through the same lookup. A read falls back to an empty JSON object at each step that fails,
 * while a write reports its failure to the caller.
 */
#include "settings/client_settings.h"

#include <glib.h>

#include <cstdlib>
#include <span>

#include "app_identity.h"
#include "common/files.h"

namespace pv::settings {
namespace {

constexpr const char* kFileName = "client.json";

}  // namespace

std::optional<std::filesystem::path> configFolder() {
  std::filesystem::path base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative value counts as unset, as its meaning would change with the current folder.
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') return std::nullopt;
    base = std::filesystem::path(home) / ".config";
  }
  return base / std::string(app::kIdentifier);
}

std::string readClientSettingsText() {
  auto folder = configFolder();
  if (!folder) return "{}";
  auto bytes = files::readAll(*folder / kFileName);
  if (!bytes) return "{}";
  std::string text(bytes->begin(), bytes->end());
  // The explicit length makes a NUL byte in the text fail as well as broken UTF-8.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return "{}";
  return text;
}

bool writeClientSettingsText(const std::string& text, std::string* cause) {
  auto folder = configFolder();
  if (!folder) {
    if (cause) *cause = "no configuration folder (HOME is not set)";
    return false;
  }
  std::error_code ignored;  // the write below reports a folder that could not be made
  std::filesystem::create_directories(*folder, ignored);
  auto data = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return files::replaceAtomically(*folder / kFileName, data, cause);
}

}  // namespace pv::settings
