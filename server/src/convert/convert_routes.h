#pragma once

namespace pv::server {

struct ServerContext;

// "/convert/office-to-pdf", "/convert/protect", "/convert/unlock", "/convert/edit-layout" and the
// conversion jobs under "/convert/jobs/". Starts the job workers, which stop when the listener goes.
void addConvertRoutes(ServerContext& context);

}  // namespace pv::server
