/*
 * Builds the raw HTTP answer that a sign-in listener gives a browser: a fixed page with a small
 * script inserted. completionAnswer() wraps completionPage(), which in turn places the text from
 * callbackScript(). The script runs in the browser and sends the page's own address back in a
 * Full-Url header, which the listener takes as the callback.
 */
#include "auth/completion_page.h"

namespace pv::auth {
namespace {

// Self-contained (no outside resources), in both colour schemes. It tries to close its own tab
// 2.6 s after loading; a browser that refuses leaves it open, and 300 ms later it says so.
constexpr std::string_view kPage = R"html(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="color-scheme" content="light dark">
<title>Signed in — Parvelo</title>
<style>
*{box-sizing:border-box}
html,body{margin:0}
body{min-height:100vh;display:flex;align-items:center;justify-content:center;
background:#eef0f3;color:#1e2a38;
font-family:system-ui,-apple-system,BlinkMacSystemFont,"Segoe UI",Ubuntu,Cantarell,Roboto,sans-serif;
-webkit-font-smoothing:antialiased}
.card{width:100%;max-width:440px;margin:24px;padding:44px 32px;text-align:center}
.badge{width:66px;height:66px;margin:0 auto 24px;border-radius:50%;display:flex;
align-items:center;justify-content:center;color:#3f7a55;background:rgba(63,122,85,.15);
box-shadow:0 0 0 8px rgba(63,122,85,.06)}
.badge svg{width:34px;height:34px}
h1{margin:0 0 10px;font-size:23px;font-weight:700;letter-spacing:-0.015em}
p{margin:0;font-size:15px;line-height:1.6;opacity:.72}
.wordmark{margin-top:30px;font-size:13px;font-weight:650;opacity:.65}
.wordmark b{font-weight:700;color:#2f4159}
.wordmark span{color:#c4640a}
@media (prefers-color-scheme:dark){
body{background:#111a24;color:#e8edf3}
.badge{color:#6ba882;background:rgba(107,168,130,.15);box-shadow:0 0 0 8px rgba(107,168,130,.06)}
.wordmark{opacity:.8}
.wordmark b{color:#9fb8d6}
.wordmark span{color:#e0913e}
}
</style>
</head>
<body>
<main class="card">
<div class="badge" aria-hidden="true"><svg viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2.5" stroke-linecap="round" stroke-linejoin="round"><path d="M20 6 9 17l-5-5"/></svg></div>
<h1>You're signed in</h1>
<p id="message">Authentication complete. This tab will close itself.</p>
<div class="wordmark"><b>Par</b><span>velo</span></div>
</main>
<script>
window.addEventListener("load",function(){
setTimeout(function(){
try{window.close()}catch(e){}
setTimeout(function(){
document.getElementById("message").textContent="Authentication complete. You can close this tab and return to the app.";
},300);
},2600);
});
</script>
</body>
</html>
)html";

}  // namespace

// The script is needed because a browser does not send the part of an address after "#" to a
// server, while location.href includes it. The header only selects one of two fixed names and its
// text is not copied into the page: "localhost:41234" gives localhost. Using the other name would
// make the fetch cross-origin, and its custom header would then need a CORS preflight.
std::string callbackScript(std::string_view hostHeader, std::uint16_t port) {
  const std::string_view host = hostHeader.starts_with("localhost") ? "localhost" : "127.0.0.1";
  return "<script>fetch(\"http://" + std::string(host) + ":" + std::to_string(port) +
         "/cb\",{headers:{\"Full-Url\":window.location.href}})</script>";
}

std::string completionPage(std::string_view hostHeader, std::uint16_t port) {
  constexpr std::string_view kHead = "<head>";
  const std::string script = callbackScript(hostHeader, port);
  std::string page;
  std::size_t from = 0;
  for (auto at = kPage.find(kHead); at != std::string_view::npos; at = kPage.find(kHead, from)) {
    // Copies up to and including the tag, so the script lands just inside the head and runs before
    // the rest of the page is parsed.
    page.append(kPage.substr(from, at + kHead.size() - from));
    page.append(script);
    from = at + kHead.size();
  }
  // Adds what follows the last match, or the whole page if there was none.
  page.append(kPage.substr(from));
  return page;
}

std::string completionAnswer(std::string_view hostHeader, std::uint16_t port) {
  const std::string page = completionPage(hostHeader, port);
  // The length is counted in bytes, not characters: the dash in the title alone takes three in
  // UTF-8.
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size()) + "\r\n\r\n" + page;
}

}  // namespace pv::auth
