#include "auth/auth_routes.h"

#include "auth/secrets.h"
#include "auth/sign_in.h"
#include "http/helpers.h"
#include "http/server_context.h"
#include "log.h"

namespace pv::server {
namespace {

// The answer of a finished sign-in step to the app: a new token and the user, or the second
// step's token, or the refusal.
void answerSignIn(ServerContext& context, const SignInStep& step, httplib::Response& res) {
  switch (step.result) {
    case SignInStep::Result::SignedIn:
      sendJson(res, {{"token", context.accounts.issueToken(step.user->id)},
                     {"user", userJson(*step.user)}});
      return;
    case SignInStep::Result::SecondStepNeeded:
      sendJson(res, {{"mfaRequired", true}, {"mfaToken", step.mfaToken}});
      return;
    case SignInStep::Result::Refused:
      sendError(res, step.status, step.sentence);
      return;
  }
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
    answerSignIn(context, passwordStep(context, *email, *password, peerAddress(req)), res);
  });

  context.api.Post("/api/auth/desktop/mfa", [&context](const httplib::Request& req,
                                                       httplib::Response& res) {
    auto body = parseJsonBody(req, res);
    if (!body) return;
    auto mfaToken = requireString(*body, "mfaToken", res);
    if (!mfaToken) return;
    auto code = requireString(*body, "code", res);
    if (!code) return;
    answerSignIn(context, secondStep(context, *mfaToken, *code, peerAddress(req)), res);
  });

  // A new token for the one presented, which stops working at once.
  context.api.Post("/api/auth/desktop/refresh", [&context](const httplib::Request& req,
                                                           httplib::Response& res) {
    auto user = requireUser(context, req, res);
    if (!user) return;
    // Revoking first makes two refreshes of one token race safely: only one gets a new token.
    if (!context.accounts.revokeToken(*bearerToken(req))) {
      sendError(res, 401, "Your session has ended. Please sign in again.");
      return;
    }
    sendJson(res, {{"token", context.accounts.issueToken(user->id)}});
  });

  context.api.Get("/api/auth/me", [&context](const httplib::Request& req, httplib::Response& res) {
    auto user = requireUser(context, req, res);
    if (!user) return;
    sendJson(res, userJson(*user));
  });

  // The end of the browser sign-in: the code the web page handed to the app's loopback listener,
  // with the verifier whose challenge the page was opened with.
  context.api.Post("/api/auth/desktop/exchange", [&context](const httplib::Request& req,
                                                            httplib::Response& res) {
    auto body = parseJsonBody(req, res);
    if (!body) return;
    auto code = requireString(*body, "code", res);
    if (!code) return;
    auto verifier = requireString(*body, "codeVerifier", res);
    if (!verifier) return;
    auto pending = context.accounts.findOneTimeSecret("sign-in-code", *code);
    // Any attempt uses the code up, a wrong verifier included: a code is tried once.
    if (!pending || pending->used || !context.accounts.useOneTimeSecret("sign-in-code", *code)) {
      sendError(res, 400, "This sign-in link was already used. Please sign in again.");
      return;
    }
    if (pending->expired) {
      sendError(res, 400, "This sign-in took too long. Please sign in again.");
      return;
    }
    if (!plausiblePkceValue(*verifier) ||
        !timingSafeEquals(pkceChallenge(*verifier), pending->challenge)) {
      log::warning("auth", "a sign-in code was presented with the wrong verifier");
      sendError(res, 400, "Sign-in could not be verified. Please try again.");
      return;
    }
    auto user = context.accounts.findById(pending->userId);
    if (!user) {
      sendError(res, 400, "This account no longer exists.");
      return;
    }
    sendJson(res, {{"token", context.accounts.issueToken(user->id)}, {"user", userJson(*user)}});
  });
}

}  // namespace pv::server
