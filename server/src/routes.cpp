#include "ai/ai_routes.h"
#include "auth/auth_routes.h"
#include "convert/convert_routes.h"
#include "http/server_context.h"

namespace pv::server {

// Every route family, one line each.
void addAllRoutes(ServerContext& context) {
  addAuthRoutes(context);
  addAiRoutes(context);
  addConvertRoutes(context);
}

}  // namespace pv::server
