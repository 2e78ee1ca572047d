#pragma once

#include <string>

namespace pv::settings {

// The vendor's servers. Built-in defaults, each overridable through the environment
// (PV_API_BASE, PV_WEB_ORIGIN, PV_UPDATE_FEED, PV_STORAGE_HOST) so tests can point them at
// loopback servers. The content policy is built from the same values, and the page learns the
// API base and web origin from the host (app_endpoints), never from a copy of its own.
struct Endpoints {
  // "https://api.parvelo.com/api": the API's paths ("/public/telemetry/ping") are appended.
  std::string apiBase;
  std::string webOrigin;    // "https://parvelo.com"
  std::string updateFeed;   // "https://dl.parvelo.com"
  std::string storageHost;  // "storage.parvelo.com": drive links come from its subdomains

  // scheme://host[:port] of apiBase.
  std::string apiOrigin() const;
};

Endpoints endpointsFromEnvironment();

}  // namespace pv::settings
