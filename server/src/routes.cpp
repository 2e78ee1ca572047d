/*
 * Passes one shared context to the registration function of each family; a handler may keep a
 * reference to it, so it must outlive the listeners.
 */
#include "ai/ai_routes.h"
#include "auth/auth_routes.h"
#include "convert/convert_routes.h"
#include "drive/drive_routes.h"
#include "http/server_context.h"
#include "telemetry/ping_routes.h"
#include "web/web_pages.h"

namespace pv::server {

// Every route family, one line each.
void addAllRoutes(ServerContext& context) {
  addAuthRoutes(context);
  addAiRoutes(context);
  addDriveRoutes(context);
  addPingRoutes(context);
  addWebPages(context);
  addConvertRoutes(context);
}

}  // namespace pv::server
