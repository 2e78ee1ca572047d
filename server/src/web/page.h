#pragma once

#include <httplib.h>

#include <optional>
#include <string>
#include <string_view>

#include "auth/accounts.h"
#include "auth/sign_in.h"

namespace pv::server {

struct ServerContext;

// Text made safe to put into HTML, in element content and quoted attributes alike.
std::string escapeHtml(std::string_view text);

// Answers a whole page of the web site: the shared frame (light and dark, no script) around
// `bodyHtml`, with headers that keep it out of frames, caches and referrers.
void sendPage(httplib::Response& res, std::string_view title, std::string_view bodyHtml,
              int status = 200);

// A message box on a page: kind "error", "ok" or "info".
std::string note(std::string_view kind, std::string_view sentence);

// A See Other redirect, the answer to a posted form.
void redirectTo(httplib::Response& res, const std::string& location);

// The browser session of the web pages: a cookie holding a session token of its own kind.
std::optional<User> browserUser(ServerContext& context, const httplib::Request& req);
void startBrowserSession(ServerContext& context, httplib::Response& res, std::int64_t userId);
void endBrowserSession(ServerContext& context, const httplib::Request& req,
                       httplib::Response& res);

// The token every state-changing form of a signed-in page carries, tied to the browser's
// session: a page of another site can make the browser post, but cannot know this value.
std::string formToken(ServerContext& context, const httplib::Request& req);
bool validFormToken(ServerContext& context, const httplib::Request& req,
                    const std::string& posted);

// The sign-in step a posted sign-in form asks for: e-mail and password, or, when it carries
// "mfaToken", the second step's code.
SignInStep signInFromForm(ServerContext& context, const httplib::Request& req);

// A posted form field (url-encoded or multipart), or "" when absent.
std::string formField(const httplib::Request& req, const std::string& name);

}  // namespace pv::server
