#pragma once

namespace pv::server {

struct ServerContext;

// The usage ping sink, "/api/public/telemetry/ping": no sign-in, one row per install per day.
void addPingRoutes(ServerContext& context);

}  // namespace pv::server
