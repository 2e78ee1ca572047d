#pragma once

#include <string>

#include "settings/endpoints.h"

namespace pv::assets {

// The Content-Security-Policy header the start page goes out with: one line, directives joined
// by "; ". connect-src names the command channel, the API server's origin and every HTTPS host
// under the object-storage domain.
std::string contentSecurityPolicy(const settings::Endpoints& endpoints);

}  // namespace pv::assets
