#pragma once

namespace pv::server {

struct ServerContext;

// Sign-in, second step, refresh, the current user and the browser code exchange under
// /api/auth.
void addAuthRoutes(ServerContext& context);

}  // namespace pv::server
