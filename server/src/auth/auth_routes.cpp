#include "auth/auth_routes.h"

#include "http/helpers.h"
#include "http/server_context.h"
#include "log.h"

namespace pv::server {
namespace {

nlohmann::json signedIn(const std::string& token, const User& user) {
  return {{"token", token}, {"user", userJson(user)}};
}

}  // namespace

void addAuthRoutes(ServerContext& context) {
  context.api.Post("/api/auth/desktop/login", [&context](const httplib::Request& req,
                                                         httplib::Response& res) {
    auto body = parseJsonBody(req, res);
    if (!body) return;
    auto email = requireString(*body, "email", res);
    if (!email) return;
    auto password = requireString(*body, "password", res);
    if (!password) return;
    auto user = context.accounts.checkPassword(*email, *password);
    if (!user) {
      sendError(res, 401, "Wrong email or password.");
      return;
    }
    sendJson(res, signedIn(context.accounts.issueToken(user->id), *user));
  });

  context.api.Get("/api/auth/me", [&context](const httplib::Request& req, httplib::Response& res) {
    auto user = requireUser(context, req, res);
    if (!user) return;
    sendJson(res, userJson(*user));
  });
}

}  // namespace pv::server
