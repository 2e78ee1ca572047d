/*
 * Builds the web site's HTML answers and looks after the browser's sign-in state. Pages share one
 * frame and one set of security headers. The session lives in a cookie whose token is issued,
 * looked up and revoked through the accounts object, and the form token is derived from that same
 * cookie, so it changes with the session. Sign-in posts are read here and passed to the password
 * or second-factor step.
 */
#include "web/page.h"

#include "auth/secrets.h"
#include "http/helpers.h"
#include "http/server_context.h"

namespace pv::server {
namespace {

constexpr const char* kSessionCookie = "pv_session";

// Placed inside each page, because the content policy set in sendPage() allows inline styles but
// no stylesheet files.
constexpr const char* kStyle = R"(
:root{color-scheme:light dark;--bg:#eef0f3;--fg:#1e2a38;--card:#fff;--line:#d5dae1;
--accent:#2f4159;--accent-fg:#fff;--muted:#5b6878;--error:#a3342b;--ok:#3f7a55}
@media (prefers-color-scheme:dark){:root{--bg:#111a24;--fg:#e8edf3;--card:#1a2532;
--line:#2c3a4a;--accent:#9fb8d6;--accent-fg:#111a24;--muted:#9aa7b6;--error:#e48b82;
--ok:#6ba882}}
*{box-sizing:border-box}
body{margin:0;min-height:100vh;background:var(--bg);color:var(--fg);
font:15px/1.5 system-ui,-apple-system,"Segoe UI",sans-serif;display:flex;flex-direction:column;
align-items:center}
header{width:100%;max-width:760px;padding:20px 24px;font-weight:650}
header .a{color:var(--accent)}header .b{color:#c4640a}
main{width:100%;max-width:760px;padding:0 24px 48px}
.card{background:var(--card);border:1px solid var(--line);border-radius:12px;padding:28px 32px;
margin:0 auto 20px;max-width:440px}
.wide{max-width:none}
h1{font-size:22px;margin:0 0 16px;letter-spacing:-.015em}
label{display:block;margin:12px 0 4px;font-weight:600}
input[type=email],input[type=password],input[type=text]{width:100%;padding:9px 11px;
border:1px solid var(--line);border-radius:8px;background:transparent;color:inherit;font:inherit}
button{margin-top:18px;padding:9px 16px;border:0;border-radius:8px;background:var(--accent);
color:var(--accent-fg);font:inherit;font-weight:600;cursor:pointer}
button.plain{background:transparent;color:var(--accent);border:1px solid var(--line);margin:0}
a{color:var(--accent)}
.note{padding:10px 12px;border-radius:8px;margin:0 0 14px;border:1px solid var(--line)}
.note.error{color:var(--error);border-color:var(--error)}
.note.ok{color:var(--ok);border-color:var(--ok)}
.muted{color:var(--muted);font-size:14px}
table{width:100%;border-collapse:collapse}
td,th{text-align:left;padding:8px 6px;border-bottom:1px solid var(--line)}
td form{margin:0}
footer{padding:16px;font-size:13px;color:var(--muted)}
)";

// Walks the header pair by pair. In "a=1; pv_session=xyz" the first pair does not match, the
// search goes on at index 4, the leading space is dropped and "xyz" is returned. The first match
// wins, and a missing cookie looks the same as an empty one.
std::string cookieValue(const httplib::Request& req, const std::string& name) {
  std::string header = req.get_header_value("Cookie");
  std::size_t at = 0;
  while (at < header.size()) {
    std::size_t end = header.find(';', at);
    if (end == std::string::npos) end = header.size();
    std::string pair = header.substr(at, end - at);
    // For a piece made only of spaces the search gives npos, and the erase then empties it.
    pair.erase(0, pair.find_first_not_of(' '));
    // A prefix test; the "=" in it keeps a longer cookie name that starts with `name` from
    // matching.
    if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
    at = end + 1;
  }
  return "";
}

}  // namespace

// Works in a single pass, so the "&" of an entity it writes is not escaped again. Text that is
// already escaped would be: "&lt;" becomes "&amp;lt;". Apply it once, at the point of output.
std::string escapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Escapes `title` but inserts `bodyHtml` as it stands, so callers must escape outside text before
// building the body.
void sendPage(httplib::Response& res, std::string_view title, std::string_view bodyHtml,
              int status) {
  std::string html = "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                     "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                     "<meta name=\"color-scheme\" content=\"light dark\"><title>";
  html += escapeHtml(title);
  html += " — Parvelo</title><style>";
  html += kStyle;
  html += "</style></head><body><header><span class=\"a\">Par</span><span class=\"b\">velo"
          "</span></header><main>";
  html += bodyHtml;
  html += "</main><footer><a href=\"/terms\">Terms</a> · <a href=\"/privacy\">Privacy</a>"
          "</footer></body></html>";
  res.status = status;
  res.set_content(html, "text/html; charset=utf-8");
  // No script anywhere; forms may only go to this site (and, after the browser sign-in, on to
  // the app's loopback listener).
  res.set_header("Content-Security-Policy",
                 "default-src 'none'; style-src 'unsafe-inline'; img-src 'self' data:; "
                 "form-action 'self' http://127.0.0.1:* http://localhost:*; "
                 "frame-ancestors 'none'; base-uri 'none'");
  // Says the same as frame-ancestors in the policy, for browsers that only know this older header.
  res.set_header("X-Frame-Options", "DENY");
  // Keeps browsers from guessing a content type other than the one declared.
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Referrer-Policy", "no-referrer");
  res.set_header("Cache-Control", "no-store");
}

// `sentence` is escaped and must be plain text, while `kind` goes into the class attribute as it
// is and should be a fixed word. Errors get the "alert" role, which screen readers announce at
// once; "status" waits its turn.
std::string note(std::string_view kind, std::string_view sentence) {
  return "<p class=\"note " + std::string(kind) + "\" role=\"" +
         (kind == "error" ? "alert" : "status") + "\">" + escapeHtml(sentence) + "</p>";
}

// A 303 makes the browser fetch the target with GET, so reloading the resulting page does not post
// the form again.
void redirectTo(httplib::Response& res, const std::string& location) {
  res.status = 303;
  res.set_header("Location", location);
  res.set_header("Cache-Control", "no-store");
  res.set_header("Referrer-Policy", "no-referrer");
}

std::optional<User> browserUser(ServerContext& context, const httplib::Request& req) {
  std::string token = cookieValue(req, kSessionCookie);
  if (token.empty()) return std::nullopt;
  return context.accounts.userForToken(token, SessionKind::Browser);
}

// HttpOnly hides the token from scripts, and SameSite=Lax holds the cookie back from posts started
// by other sites. Max-Age takes its value from the accounts' session lifetime, so the two stay in
// step.
void startBrowserSession(ServerContext& context, httplib::Response& res, std::int64_t userId) {
  std::string token = context.accounts.issueToken(userId, SessionKind::Browser);
  std::string cookie = std::string(kSessionCookie) + "=" + token +
                       "; Path=/; HttpOnly; SameSite=Lax; Max-Age=" +
                       std::to_string(Accounts::kBrowserSessionLifetime);
  // Added only for an https origin, because browsers generally refuse a Secure cookie that arrives
  // over plain http.
  if (context.apiOrigin.rfind("https:", 0) == 0) cookie += "; Secure";
  res.set_header("Set-Cookie", cookie);
}

// Clearing the cookie affects only this browser, so the token itself is revoked as well. To
// replace the stored cookie, the empty one must have the same name and path as in
// startBrowserSession().
void endBrowserSession(ServerContext& context, const httplib::Request& req,
                       httplib::Response& res) {
  std::string token = cookieValue(req, kSessionCookie);
  if (!token.empty()) context.accounts.revokeToken(token);
  res.set_header("Set-Cookie", std::string(kSessionCookie) +
                                   "=; Path=/; HttpOnly; SameSite=Lax; Max-Age=0");
}

// Nothing is stored: the value is computed again from the session cookie and a server key, so the
// same session gets the same token and a new sign-in makes older forms invalid.
std::string formToken(ServerContext& context, const httplib::Request& req) {
  // Fetched once, on the first call, and kept for the rest of the process.
  static const std::string key = context.files.secretKey("form-tokens");
  return base64Url(hmacSha256(key, sha256(cookieValue(req, kSessionCookie))));
}

// The empty cookie is refused first, because formToken() gives a value without a session too, and
// that value would be the same for all signed-out browsers.
bool validFormToken(ServerContext& context, const httplib::Request& req,
                    const std::string& posted) {
  return !cookieValue(req, kSessionCookie).empty() &&
         timingSafeEquals(formToken(context, req), posted);
}

// The presence of a non-empty `mfaToken` chooses the step, so an e-mail and password posted along
// with it are ignored. Both steps receive the peer address.
SignInStep signInFromForm(ServerContext& context, const httplib::Request& req) {
  std::string mfaToken = formField(req, "mfaToken");
  if (mfaToken.empty()) {
    return passwordStep(context, formField(req, "email"), formField(req, "password"),
                        peerAddress(req));
  }
  return secondStep(context, mfaToken, formField(req, "code"), peerAddress(req));
}

// httplib keeps multipart parts apart from url-encoded fields, so the request type decides where
// to look. In the second case a query parameter of the same name is found too.
std::string formField(const httplib::Request& req, const std::string& name) {
  if (req.is_multipart_form_data()) {
    return req.has_file(name) ? req.get_file_value(name).content : "";
  }
  return req.has_param(name) ? req.get_param_value(name) : "";
}

}  // namespace pv::server
