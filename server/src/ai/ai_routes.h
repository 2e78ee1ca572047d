#pragma once

namespace pv::server {

struct ServerContext;

// Summaries of and answers from an uploaded PDF under /api/ai, for signed-in users.
void addAiRoutes(ServerContext& context);

}  // namespace pv::server
