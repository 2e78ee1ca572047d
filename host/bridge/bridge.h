#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "bridge/dispatcher.h"
#include "settings/endpoints.h"

namespace pv::bridge {

// The page's two ways into the host:
//  - JSON calls: window.webkit.messageHandlers.pv.postMessage({cmd, args}) answers a Promise of
//    the JSON result, or rejects with an Error whose message is the JSON text of the failure,
//    {kind?, message} (Reply::rejection);
//  - byte calls: fetch("ipc://localhost/<cmd>?args=<json>", {method: "POST", body}) answers the
//    bytes or JSON with status 200, or the failure's {kind?, message} as JSON with status 400.
// And the app:// scheme that serves the embedded UI under its content policy.
void registerSchemes(WebKitWebContext* context, Dispatcher& dispatcher,
                     const settings::Endpoints& endpoints);
void registerMessageHandler(WebKitUserContentManager* manager, Dispatcher& dispatcher);

// A reply's JSON text. File names need not be valid UTF-8; what JSON cannot carry is replaced
// instead of failing the reply.
inline std::string jsonText(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

inline constexpr const char* kStartUri = "app://localhost/index.html";
inline constexpr const char* kPageOrigin = "app://localhost";

}  // namespace pv::bridge
