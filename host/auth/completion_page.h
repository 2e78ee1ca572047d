#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pv::auth {

// The one-line script that makes the completion page send its own full address back to the
// listener, on the same origin the browser used: "localhost" when the request's Host header
// begins with it, the numeric loopback address otherwise.
std::string callbackScript(std::string_view hostHeader, std::uint16_t port);

// The "signed in" page with the callback script put right after every "<head>".
std::string completionPage(std::string_view hostHeader, std::uint16_t port);

// The whole answer as it goes on the wire: a status line, Content-Length as the only header,
// an empty line and the page.
std::string completionAnswer(std::string_view hostHeader, std::uint16_t port);

}  // namespace pv::auth
