#pragma once

namespace pv::server {

struct ServerContext;

// The web site's pages that the app opens in the browser: the browser sign-in
// (/desktop-auth), account creation (/signup), password reset (/reset-password), and the
// operator's /terms and /privacy. The drive's /files page sits with the drive.
void addWebPages(ServerContext& context);

}  // namespace pv::server
