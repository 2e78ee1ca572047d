#include "assets/content_policy.h"

namespace pv::assets {

std::string contentSecurityPolicy(const settings::Endpoints& endpoints) {
  std::string connect = "'self' ipc://localhost";
  if (auto api = endpoints.apiOrigin(); !api.empty()) connect += " " + api;
  if (!endpoints.storageHost.empty()) connect += " https://*." + endpoints.storageHost;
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
