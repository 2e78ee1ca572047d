#pragma once

#include <string>

namespace pv::settings {

// The vendor's servers. Built-in defaults, each overridable through the environment
// (PV_API_BASE, PV_WEB_ORIGIN, PV_UPDATE_FEED, PV_STORAGE_HOST) so tests can point them at
// loopback servers. The content policy is built from the same values.
struct Endpoints {
  std::string apiBase;      // "https://api.parvelo.com"
  std::string webOrigin;    // "https://parvelo.com"
  std::string updateFeed;   // "https://dl.parvelo.com"
  std::string storageHost;  // "storage.parvelo.com": drive links come from its subdomains

  // scheme://host[:port] of apiBase.
  std::string apiOrigin() const;
};

Endpoints endpointsFromEnvironment();

}  // namespace pv::settings
