/*
 * Starts other desktop programs and reports whether the start worked, with the reason for a
 * failure in `cause` when the caller passed one. Every program is spawned through launchDetached.
 * Revealing a file first asks the file manager over D-Bus and falls back to opening the parent
 * folder.
 */
#include "platform/launcher.h"

#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace pv::platform {
namespace {

struct GFree {
  void operator()(void* p) const { g_free(p); }
};

// Takes over the error and frees it after copying its text, so callers must not touch it again.
std::string describe(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

bool showItemsOverDBus(const std::string& path, std::string* cause) {
  // Only ask the session bus when there is one: starting a bus just to fail would be worse.
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) return false;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    if (cause) *cause = describe(error);
    return false;
  }
  std::error_code ec;
  // A file URI needs an absolute path; g_filename_to_uri gives null for a relative one.
  auto absolute = std::filesystem::absolute(path, ec);
  std::unique_ptr<char, GFree> uri(
      g_filename_to_uri(ec ? path.c_str() : absolute.c_str(), nullptr, nullptr));
  if (!uri) {
    g_object_unref(bus);
    return false;
  }
  // The "^as" in the format below reads a null-terminated C array, hence the closing nullptr. The
  // call waits at most 2000 ms for a reply.
  const char* uris[] = {uri.get(), nullptr};
  GVariant* result = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
  g_object_unref(bus);
  if (!result) {
    if (cause) *cause = describe(error);
    return false;
  }
  g_variant_unref(result);
  return true;
}

}  // namespace

bool launchDetached(const std::vector<std::string>& argv, std::string* cause) {
  std::vector<char*> args;
  // The pointers refer to the strings in `argv`, which outlive the spawn call. GLib wants a
  // null-terminated array.
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  GError* error = nullptr;
  // Without DO_NOT_REAP_CHILD GLib reaps the child itself, so nothing waits and no zombie stays.
  gboolean started = g_spawn_async(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                   nullptr, nullptr, &error);
  if (!started && cause) *cause = describe(error);
  if (!started && !cause && error) g_error_free(error);
  return started;
}

bool openWithDefault(const std::string& target, std::string* cause) {
  // The target is an argument of its own and no shell is involved, so spaces and quotes need no
  // escaping.
  return launchDetached({"xdg-open", target}, cause);
}

bool revealInFileManager(const std::string& path, std::string* cause) {
  // A failed attempt may have filled `cause` even if the fallback then works, so it has meaning
  // only when the result is false.
  if (showItemsOverDBus(path, cause)) return true;
  auto parent = std::filesystem::path(path).parent_path();
  // "/home/me/a.pdf" opens /home/me; a bare "a.pdf" has no parent and opens the current folder.
  return openWithDefault(parent.empty() ? "." : parent.string(), cause);
}

bool openDefaultAppsSettings(std::string* cause) {
  // The first settings program this desktop has, with the page for default applications.
  static const std::vector<std::vector<std::string>> candidates = {
      {"gnome-control-center", "default-apps"},
      {"systemsettings", "kcm_componentchooser"},
      {"systemsettings5", "componentchooser"},
      {"xfce4-mime-settings"},
      {"cinnamon-settings", "default"},
      {"mate-default-applications-properties"},
  };
  for (const auto& candidate : candidates) {
    std::unique_ptr<char, GFree> found(g_find_program_in_path(candidate.front().c_str()));
    // The first program found decides the result; later candidates are not tried if it fails to
    // start.
    if (found) return launchDetached(candidate, cause);
  }
  if (cause) *cause = "no default-applications settings program found";
  return false;
}

}  // namespace pv::platform
