#pragma once

namespace pv::server {

struct ServerContext;

// The drive: the app's "/api/storage/recent" and download links, the storage listener that
// serves signed links without a token, and the browser's /files page.
void addDriveRoutes(ServerContext& context);

}  // namespace pv::server
