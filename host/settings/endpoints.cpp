#include "settings/endpoints.h"

#include <glib.h>

#include <cstdlib>

#include "common/log.h"

namespace pv::settings {
namespace {

// scheme://host[:port] of an http(s) address, or nothing when it is not one.
std::string originOf(const std::string& address) {
  GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return {};
  std::string scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  std::string origin;
  if ((scheme == "https" || scheme == "http") && host && *host) {
    origin = scheme + "://" + host;
    if (g_uri_get_port(uri) > 0) origin += ":" + std::to_string(g_uri_get_port(uri));
  }
  g_uri_unref(uri);
  return origin;
}

// Plain http only reaches this machine: anywhere else the session token, the passwords typed
// into the sign-in pages and the updates would cross the network readable and changeable.
bool plainHttpElsewhere(const std::string& address) {
  GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return false;
  const std::string scheme = g_uri_get_scheme(uri);
  const std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  g_uri_unref(uri);
  const bool loopback = host == "127.0.0.1" || host == "::1" || host == "localhost";
  return scheme == "http" && !loopback;
}

std::string addressSetting(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (!value || !*value) return fallback;
  if (originOf(value).empty()) {
    log::warning("settings", std::string(variable) + " is not an http(s) address; using " +
                                 fallback);
    return fallback;
  }
  if (plainHttpElsewhere(value)) {
    log::warning("settings", std::string(variable) +
                                 " uses plain http for a host other than this machine; using " +
                                 fallback);
    return fallback;
  }
  std::string address = value;
  while (address.size() > 1 && address.back() == '/') address.pop_back();
  return address;
}

std::string hostSetting(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (!value || !*value) return fallback;
  // A host name only: anything else could smuggle extra sources into the content policy.
  for (const char* c = value; *c; ++c) {
    if (!g_ascii_isalnum(*c) && *c != '.' && *c != '-' && *c != ':') {
      log::warning("settings", std::string(variable) + " is not a host name; using " + fallback);
      return fallback;
    }
  }
  return value;
}

}  // namespace

std::string Endpoints::apiOrigin() const { return originOf(apiBase); }

Endpoints endpointsFromEnvironment() {
  return Endpoints{
      .apiBase = addressSetting("PV_API_BASE", "https://api.parvelo.com/api"),
      .webOrigin = addressSetting("PV_WEB_ORIGIN", "https://parvelo.com"),
      .updateFeed = addressSetting("PV_UPDATE_FEED", "https://dl.parvelo.com"),
      .storageHost = hostSetting("PV_STORAGE_HOST", "storage.parvelo.com"),
  };
}

}  // namespace pv::settings
