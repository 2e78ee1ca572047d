/*
 * Answers whether the desktop prefers dark and calls back when that answer flips. GTK's settings
 * signals lead to update directly; the portal's change signal and the reply to one initial Read go
 * through setPortalScheme, which stores the value and then updates. The handlers hold a bare
 * pointer to the SystemAppearance, so it must stay in place while the main loop can still deliver
 * to them.
 */
#include "platform/appearance.h"

#include <gtk/gtk.h>

#include <string_view>

namespace pv::platform {
namespace {

// Either the prefer-dark flag or the theme's name is enough: "Adwaita-dark" counts as dark with
// the flag off. Without GTK settings the answer is light.
bool gtkPrefersDark() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return false;
  gboolean preferDark = FALSE;
  gchar* theme = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, "gtk-theme-name",
               &theme, nullptr);
  bool dark = preferDark;
  if (theme) {
    std::string_view name(theme);
    dark = dark || name.ends_with("-dark") || name.ends_with("-Dark") || name.ends_with(":dark");
    g_free(theme);
  }
  return dark;
}

// Takes over the caller's reference and releases it; null is allowed. A 1 wrapped in two variants
// is unwrapped to 1, and anything that is not a uint32 gives -1, unknown.
int schemeFrom(GVariant* value) {
  // Read answers a variant inside a variant; the change signal answers the variant itself.
  while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  int scheme = -1;
  if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
    scheme = static_cast<int>(g_variant_get_uint32(value));
  }
  if (value) g_variant_unref(value);
  return scheme;
}

// Without a session bus the scheme stays at -1, so GTK's settings decide. Subscribing before the
// Read means a change made in between is not missed.
void watchPortal(SystemAppearance* self) {
  if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) return;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return;
  g_dbus_connection_signal_subscribe(
      bus, "org.freedesktop.portal.Desktop", "org.freedesktop.portal.Settings", "SettingChanged",
      "/org/freedesktop/portal/desktop", "org.freedesktop.appearance", G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
          GVariant* parameters, gpointer self) {
        const gchar* ns = nullptr;
        const gchar* key = nullptr;
        GVariant* value = nullptr;
        // The two strings are borrowed from parameters, but value is a new reference, so each path
        // below must release it or pass it to schemeFrom.
        g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
        if (std::string_view(key) == "color-scheme") {
          static_cast<SystemAppearance*>(self)->setPortalScheme(schemeFrom(value));
        } else if (value) {
          g_variant_unref(value);
        }
      },
      self, nullptr);
  g_dbus_connection_call(
      bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
      "org.freedesktop.portal.Settings", "Read",
      g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer self) {
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        // On an error or after the two-second limit the scheme stays as it was.
        if (!reply) return;
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        g_variant_unref(reply);
        static_cast<SystemAppearance*>(self)->setPortalScheme(schemeFrom(value));
      },
      self);
  // The bus connection is a shared singleton that lives as long as the process.
}

}  // namespace

SystemAppearance::SystemAppearance(std::function<void(bool)> onChange)
    : onChange_(std::move(onChange)) {
  // Recorded before any handler is connected, so the callback reports only departures from this
  // state; the owner asks dark for the first one.
  last_ = dark();
  if (GtkSettings* settings = gtk_settings_get_default()) {
    auto changed = G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
      static_cast<SystemAppearance*>(self)->update();
    });
    g_signal_connect(settings, "notify::gtk-theme-name", changed, this);
    g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", changed, this);
  }
  watchPortal(this);
}

bool SystemAppearance::dark() const {
  if (portalScheme_ == 1) return true;
  if (portalScheme_ == 2) return false;
  return gtkPrefersDark();
}

void SystemAppearance::update() {
  const bool now = dark();
  if (now == last_) return;
  last_ = now;
  onChange_(now);
}

void SystemAppearance::setPortalScheme(int scheme) {
  portalScheme_ = scheme;
  update();
}

}  // namespace pv::platform
