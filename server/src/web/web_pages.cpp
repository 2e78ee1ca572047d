/*
 * Registers the HTML routes for browser sign-in, account creation, password reset and the site's
 * fixed pages. The handlers keep no state between requests themselves: the app's port, state and
 * challenge travel through the forms as hidden inputs, and one-time secrets in context.accounts
 * carry a second step or a reset link to the next request. In the desktop flow the request is
 * parsed, signInFromForm decides how far the person got, and the answer is another form or a
 * redirect to the app's loopback listener with a one-time code. The POST handlers hold the context
 * by reference, so it has to outlive the routes.
 */
#include "web/web_pages.h"

#include <charconv>

#include "auth/passwords.h"
#include "auth/sign_in.h"
#include "http/helpers.h"
#include "http/server_context.h"
#include "log.h"
#include "web/page.h"

namespace pv::server {
namespace {

// The answer to a reset request says in words that the link works for an hour, so a change here
// needs the same change in that sentence.
constexpr std::int64_t kResetLinkSeconds = 3600;

// Only the value is escaped. The name goes into the markup as it is, so callers pass fixed
// literals. Without the escaping, a quote in the app's state would end the attribute early.
std::string hidden(const std::string& name, const std::string& value) {
  return "<input type=\"hidden\" name=\"" + name + "\" value=\"" + escapeHtml(value) + "\">";
}

// What the app put in the sign-in address: the port of its loopback listener, its state and
// its PKCE challenge. Only the port is taken for the redirect; the host is always loopback.
struct BrowserSignIn {
  // Stays 0 until readBrowserSignIn has parsed the field; an instance that function returns holds
  // 1 to 65535.
  int port = 0;
  std::string state;
  std::string challenge;

  // Repeats the values in each form so that readBrowserSignIn can read them again from the next
  // POST. The challenge method is not carried along, which works because an empty method is
  // accepted there.
  std::string hiddenFields() const {
    return hidden("port", std::to_string(port)) + hidden("state", state) +
           hidden("code_challenge", challenge);
  }
  // The query is inserted as given and must be in URL form already, while the state is encoded
  // here. A state of a&b goes out as a%26b, so it cannot add a parameter of its own and the app
  // gets back what it sent.
  std::string callback(const std::string& query) const {
    return "http://127.0.0.1:" + std::to_string(port) + "/?" + query +
           "&state=" + percentEncode(state);
  }
};

// Both the GET and the POST handler call this, so a posted form is checked as strictly as the
// address that opened the page. One bad field gives nullopt, which both handlers turn into the 400
// page.
std::optional<BrowserSignIn> readBrowserSignIn(const httplib::Request& req) {
  BrowserSignIn signIn;
  std::string port = formField(req, "port");
  // from_chars stops at the first character that does not belong to the number and still reports
  // success, so the end pointer is compared as well: 80@host parses as 80, leaves @host over and
  // is refused. A number too large for int sets the error, and -1 parses but fails the range
  // check.
  auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), signIn.port);
  if (port.empty() || error != std::errc() || end != port.data() + port.size() ||
      signIn.port < 1 || signIn.port > 65535) {
    return std::nullopt;
  }
  signIn.state = formField(req, "state");
  signIn.challenge = formField(req, "code_challenge");
  std::string method = formField(req, "code_challenge_method");
  // An empty method has to pass because the forms do not send that field; otherwise only S256 is
  // taken. The state is not interpreted, only held to 512 bytes, since it is copied into the forms
  // and the redirect address.
  if (signIn.state.size() > 512 || !plausiblePkceValue(signIn.challenge) ||
      (!method.empty() && method != "S256")) {
    return std::nullopt;
  }
  return signIn;
}

// The action, the hidden fields and the button text are inserted as finished markup, so the fields
// should come from hidden(). The email is escaped here because it can be text the person typed.
std::string passwordForm(const std::string& action, const std::string& hiddenFields,
                         const std::string& email, const std::string& button) {
  return "<form method=\"post\" action=\"" + action + "\">" + hiddenFields +
         "<label for=\"email\">Email</label><input id=\"email\" name=\"email\" type=\"email\" "
         "autocomplete=\"username\" required autofocus value=\"" + escapeHtml(email) + "\">"
         "<label for=\"password\">Password</label><input id=\"password\" name=\"password\" "
         "type=\"password\" autocomplete=\"current-password\" required>"
         "<button type=\"submit\">" + button + "</button></form>";
}

// The second-step token travels next to the app's own fields, so the POST that brings the code can
// still be turned into a callback. The pattern and maxlength guide the browser only; a request
// made without this form is not bound by them.
std::string codeForm(const std::string& action, const std::string& hiddenFields,
                     const std::string& mfaToken) {
  return "<p>Enter the 6-digit code from your authenticator app.</p><form method=\"post\" "
         "action=\"" + action + "\">" + hiddenFields + hidden("mfaToken", mfaToken) +
         "<label for=\"code\">Code</label><input id=\"code\" name=\"code\" type=\"text\" "
         "inputmode=\"numeric\" autocomplete=\"one-time-code\" pattern=\"[0-9]{6}\" "
         "maxlength=\"6\" required autofocus><button type=\"submit\">Verify</button></form>";
}

// Answers with a page and no redirect, since without a valid port and state there is no checked
// address to send the browser to.
void sendBadSignInLink(httplib::Response& res) {
  sendPage(res, "Sign in",
           "<section class=\"card\"><h1>This sign-in link is incomplete</h1><p>Start the "
           "sign-in again from the Parvelo app.</p></section>",
           400);
}

// The cancel link repeats the port and state because following a link does not submit the form's
// hidden inputs. The state is encoded for two layers there: percentEncode for the address, then
// escapeHtml for the attribute around it. An empty error leaves the error box out.
void showDesktopSignIn(httplib::Response& res, const BrowserSignIn& signIn,
                       const std::string& error, const std::string& email, int status = 200) {
  sendPage(res, "Sign in",
           "<section class=\"card\"><h1>Sign in to Parvelo</h1>" +
               (error.empty() ? "" : note("error", error)) +
               passwordForm("/desktop-auth", signIn.hiddenFields(), email, "Sign in") +
               "<p class=\"muted\">New here? <a href=\"/signup\">Create an account</a> · <a "
               "href=\"/reset-password\">Forgot password?</a></p><p class=\"muted\"><a "
               "href=\"/desktop-auth/cancel?port=" + std::to_string(signIn.port) + "&amp;state=" +
               escapeHtml(percentEncode(signIn.state)) +
               "\">Cancel and return to the app</a></p></section>",
           status);
}

void addDesktopAuth(ServerContext& context) {
  context.api.Get("/desktop-auth", [](const httplib::Request& req, httplib::Response& res) {
    auto signIn = readBrowserSignIn(req);
    if (!signIn) return sendBadSignInLink(res);
    showDesktopSignIn(res, *signIn, "", "");
  });

  // The password form and the code form both post here, and the step that signInFromForm returns
  // decides what is shown next.
  context.api.Post("/desktop-auth", [&context](const httplib::Request& req,
                                               httplib::Response& res) {
    auto signIn = readBrowserSignIn(req);
    if (!signIn) return sendBadSignInLink(res);
    // Kept to tell a refused code from a refused password: of the two forms, only the code form
    // sends this field.
    std::string mfaToken = formField(req, "mfaToken");
    SignInStep step = signInFromForm(context, req);
    switch (step.result) {
      case SignInStep::Result::Refused: {
        auto pending = mfaToken.empty() ? std::nullopt
                                        : context.accounts.findOneTimeSecret("mfa", mfaToken);
        // A token that is unknown, expired or used leaves nothing to continue, so the person
        // starts over at the password form. So does anyone whose refusal has a status other than
        // 401.
        if (step.status == 401 && pending && !pending->expired && !pending->used) {
          // A wrong code: the second step stays open for another try.
          sendPage(res, "Two-step verification",
                   "<section class=\"card\"><h1>Two-step verification</h1>" +
                       note("error", step.sentence) +
                       codeForm("/desktop-auth", signIn->hiddenFields(), mfaToken) + "</section>",
                   401);
          return;
        }
        // The typed address is filled in again, the password is not. After a failed second step
        // the address is empty too, as the code form does not send one.
        return showDesktopSignIn(res, *signIn, step.sentence, formField(req, "email"),
                                 step.status);
      }
      // The app's fields go into this form as well, because the callback is built only once the
      // code has been accepted.
      case SignInStep::Result::SecondStepNeeded:
        sendPage(res, "Two-step verification",
                 "<section class=\"card\"><h1>Two-step verification</h1>" +
                     codeForm("/desktop-auth", signIn->hiddenFields(), step.mfaToken) +
                     "</section>");
        return;
      case SignInStep::Result::SignedIn: {
        // The challenge is handed over with the code so that the exchange can hold the app's
        // verifier against it. The address carries this short-lived code and not a session token,
        // and no browser session is started here, unlike after sign-up.
        std::string code = context.accounts.createOneTimeSecret(
            "sign-in-code", step.user->id, context.config.signInCodeSeconds, signIn->challenge);
        redirectTo(res, signIn->callback("code=" + code));
        return;
      }
    }
  });

  // The person declined: the app hears back without a code and says the sign-in was cancelled.
  context.api.Get("/desktop-auth/cancel", [](const httplib::Request& req, httplib::Response& res) {
    // The cancel link carries a port and a state but no challenge, so the checks that
    // readBrowserSignIn makes on these two are repeated here by themselves.
    std::string port = req.get_param_value("port");
    int number = 0;
    auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    std::string state = req.get_param_value("state");
    if (port.empty() || error != std::errc() || end != port.data() + port.size() || number < 1 ||
        number > 65535 || state.size() > 512) {
      return sendBadSignInLink(res);
    }
    // The port's text can go into the address as it came, because the check above left nothing but
    // digits with a value from 1 to 65535. access_denied is the OAuth error code for a request the
    // person declined.
    redirectTo(res, "http://127.0.0.1:" + port + "/?error=access_denied&state=" +
                        percentEncode(state));
  });
}

// Name and email are filled in again after a refusal, both escaped, while the password has to be
// typed anew. The minlength, the hint below the field and the check in the POST handler use one
// constant and so stay in step.
void showSignUp(httplib::Response& res, const std::string& error, const std::string& name,
                const std::string& email, int status = 200) {
  sendPage(res, "Create an account",
           "<section class=\"card\"><h1>Create your Parvelo account</h1>" +
               (error.empty() ? "" : note("error", error)) +
               "<form method=\"post\" action=\"/signup\"><label for=\"name\">Name</label><input "
               "id=\"name\" name=\"name\" type=\"text\" autocomplete=\"name\" maxlength=\"100\" "
               "value=\"" + escapeHtml(name) + "\"><label for=\"email\">Email</label><input "
               "id=\"email\" name=\"email\" type=\"email\" autocomplete=\"username\" required "
               "value=\"" + escapeHtml(email) + "\"><label for=\"password\">Password</label>"
               "<input id=\"password\" name=\"password\" type=\"password\" "
               "autocomplete=\"new-password\" required minlength=\"" +
               std::to_string(kMinPasswordLength) + "\"><p class=\"muted\">At least " +
               std::to_string(kMinPasswordLength) +
               " characters.</p><button type=\"submit\">Create account</button></form><p "
               "class=\"muted\">By creating an account you accept the <a href=\"/terms\">terms"
               "</a>.</p></section>",
           status);
}

void addSignUp(ServerContext& context) {
  context.api.Get("/signup", [](const httplib::Request&, httplib::Response& res) {
    showSignUp(res, "", "", "");
  });
  context.api.Post("/signup", [&context](const httplib::Request& req, httplib::Response& res) {
    std::string name = formField(req, "name");
    // Normalised once, before anything else looks at it: this form of the address is checked,
    // passed to createUser and shown again on a refusal.
    std::string email = normalisedEmail(formField(req, "email"));
    std::string password = formField(req, "password");
    if (!plausibleEmail(email)) {
      return showSignUp(res, "Enter a valid email address.", name, email, 400);
    }
    if (password.size() < kMinPasswordLength) {
      return showSignUp(res,
                        "Choose a password of at least " + std::to_string(kMinPasswordLength) +
                            " characters.",
                        name, email, 400);
    }
    // Unlike the other refusals, this one does not put the name back into the form.
    if (name.size() > 100) return showSignUp(res, "Keep the name under 100 characters.", "", email, 400);
    // An empty result is taken to mean that the address is in use. There is no lookup beforehand,
    // so this handler has no gap between a check and the creation.
    auto user = context.accounts.createUser(email, name, password);
    if (!user) {
      return showSignUp(res, "An account with this address exists already.", name, email, 409);
    }
    log::info("accounts", "account " + std::to_string(user->id) + " created from the web page");
    // The session is started on the same response that redirects, so a new account needs no
    // separate sign-in before it reaches its files.
    startBrowserSession(context, res, user->id);
    redirectTo(res, "/files");
  });
}

// Here message is markup, built by callers with note() or left empty, and it is inserted
// unchanged; plain text from a request must not be passed in. No status is given, so refusals
// shown on this page get sendPage's default as well.
void showResetRequest(httplib::Response& res, const std::string& message,
                      const std::string& email) {
  sendPage(res, "Reset your password",
           "<section class=\"card\"><h1>Reset your password</h1>" + message +
               "<form method=\"post\" action=\"/reset-password\"><label for=\"email\">Email"
               "</label><input id=\"email\" name=\"email\" type=\"email\" required value=\"" +
               escapeHtml(email) +
               "\"><button type=\"submit\">Make a reset link</button></form><p class=\"muted\">"
               "This server sends no mail. The reset link is written to the server’s log: ask "
               "the person who runs this server for it.</p></section>");
}

// Serves both the opened link and a refused password. The token moves into a hidden input because
// the form posts to the bare path, without the link's query.
void showNewPassword(httplib::Response& res, const std::string& token, const std::string& error,
                     int status = 200) {
  sendPage(res, "Choose a new password",
           "<section class=\"card\"><h1>Choose a new password</h1>" +
               (error.empty() ? "" : note("error", error)) +
               "<form method=\"post\" action=\"/reset-password\">" + hidden("token", token) +
               "<label for=\"password\">New password</label><input id=\"password\" "
               "name=\"password\" type=\"password\" autocomplete=\"new-password\" required "
               "minlength=\"" + std::to_string(kMinPasswordLength) +
               "\"><button type=\"submit\">Change password</button></form></section>",
           status);
}

void addPasswordReset(ServerContext& context) {
  // The token is not looked up here, so an expired link still shows the form and is refused on
  // POST. Opening the link does not use it up.
  context.api.Get("/reset-password", [](const httplib::Request& req, httplib::Response& res) {
    std::string token = req.get_param_value("token");
    if (!token.empty()) return showNewPassword(res, token, "");
    showResetRequest(res, "", req.get_param_value("email"));
  });

  context.api.Post("/reset-password", [&context](const httplib::Request& req,
                                                 httplib::Response& res) {
    std::string token = formField(req, "token");
    // The token tells the two forms on this route apart: without one this is a request for a link,
    // with one it brings the new password.
    if (token.empty()) {
      std::string email = normalisedEmail(formField(req, "email"));
      // The prefix gives reset requests a key of their own. The address asked for is not part of
      // it, so one peer asking for many accounts draws on a single allowance. A blocked request
      // returns before it is recorded and adds nothing to the count.
      std::vector<std::string> keys = {"reset-peer:" + peerAddress(req)};
      if (context.failures.blocked(keys)) {
        return showResetRequest(res, note("error", FailureLimit::kSentence), email);
      }
      // Each request counts, so the log cannot be flooded with links.
      context.failures.recordFailure(keys);
      if (auto user = context.accounts.findByEmail(email)) {
        std::string secret =
            context.accounts.createOneTimeSecret("reset", user->id, kResetLinkSeconds);
        // The one place a secret goes to the log, on purpose: it is how the operator hands the
        // link on, as this server sends no mail.
        log::info("accounts", "password reset link for " + user->email + ": " +
                                  context.apiOrigin + "/reset-password?token=" + secret);
      }
      // The same answer whether or not the address has an account.
      return showResetRequest(
          res,
          note("ok", "If an account uses that address, a reset link was made. It works for an "
                     "hour."),
          email);
    }
    // This lookup leaves the token unused, so a person who picks too short a password gets the
    // form back with a link that still works.
    auto pending = context.accounts.findOneTimeSecret("reset", token);
    if (!pending || pending->used || pending->expired) {
      return showResetRequest(
          res, note("error", "This reset link has expired or was used already. Make a new one."),
          "");
    }
    std::string password = formField(req, "password");
    if (password.size() < kMinPasswordLength) {
      return showNewPassword(res, token,
                             "Choose a password of at least " +
                                 std::to_string(kMinPasswordLength) + " characters.",
                             400);
    }
    // This step claims the link. Two posts with the same token can both pass the lookup above, and
    // the false result stops the later one before the password is touched. It stands after the
    // length check so that a short password does not cost the link.
    if (!context.accounts.useOneTimeSecret("reset", token)) {
      return showResetRequest(res, note("error", "This reset link was used already."), "");
    }
    // The user id comes from the lookup made before the token was used. Tokens are revoked after
    // the change: the other way round, a sign-in with the old password between the two calls would
    // leave a live token behind.
    context.accounts.setPassword(pending->userId, password);
    context.accounts.revokeAllTokens(pending->userId);
    log::info("accounts", "account " + std::to_string(pending->userId) + " reset its password");
    sendPage(res, "Password changed",
             "<section class=\"card\"><h1>Password changed</h1>" +
                 note("ok", "Your password has been changed. Sign in with the new one.") +
                 "<p><a href=\"/files\">Go to your files</a></p></section>");
  });
}

void addPlaceholders(ServerContext& context) {
  context.api.Get("/terms", [](const httplib::Request&, httplib::Response& res) {
    sendPage(res, "Terms",
             "<section class=\"card wide\"><h1>Terms of use</h1><p>These are placeholder terms "
             "of a self-hosted Parvelo server. The person who runs this server replaces this "
             "page with their own terms.</p></section>");
  });
  context.api.Get("/privacy", [](const httplib::Request&, httplib::Response& res) {
    sendPage(res, "Privacy",
             "<section class=\"card wide\"><h1>Privacy</h1><p>This server keeps your e-mail "
             "address, name, a hash of your password, the files you store in your drive and, "
             "when the app is allowed to send it, one anonymous usage ping a day per "
             "installation. Documents sent to its tools are removed once answered. The person "
             "who runs this server replaces this page with their own notice.</p></section>");
  });
  // The root has no page of its own. Whether the visitor is signed in is not looked at here.
  context.api.Get("/", [](const httplib::Request&, httplib::Response& res) {
    redirectTo(res, "/files");
  });
}

}  // namespace

// The four groups use different paths and share nothing but the context, so their order does not
// matter.
void addWebPages(ServerContext& context) {
  addDesktopAuth(context);
  addSignUp(context);
  addPasswordReset(context);
  addPlaceholders(context);
}

}  // namespace pv::server
