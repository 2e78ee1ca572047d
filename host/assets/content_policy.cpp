#include "assets/content_policy.h"

#include <string_view>

namespace pv::assets {
namespace {

// "localhost" or an address in 127.0.0.0/8, with or without a port.
bool isLoopbackHost(std::string_view host) {
  host = host.substr(0, host.find(':'));
  return host == "localhost" ||
         (host.starts_with("127.") && host.find_first_not_of("0123456789.") == host.npos);
}

// Drive links come from the storage provider's HTTPS subdomains. A storage host on this machine
// (make run's local server, the tests' servers) is one plain-HTTP origin with its own port.
std::string storageSource(const std::string& host) {
  return isLoopbackHost(host) ? "http://" + host : "https://*." + host;
}

}  // namespace

std::string contentSecurityPolicy(const settings::Endpoints& endpoints) {
  std::string connect = "'self' ipc://localhost";
  if (auto api = endpoints.apiOrigin(); !api.empty()) connect += " " + api;
  if (!endpoints.storageHost.empty()) connect += " " + storageSource(endpoints.storageHost);
  return "default-src 'self'; "
         "script-src 'self' 'wasm-unsafe-eval'; "
         "style-src 'self' 'unsafe-inline'; "
         "img-src 'self' data: blob:; "
         "worker-src 'self' blob:; "
         "font-src 'self' data:; "
         "connect-src " + connect + "; "
         "object-src 'none'; "
         "base-uri 'self'; "
         "frame-ancestors 'none'";
}

}  // namespace pv::assets
