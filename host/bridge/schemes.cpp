/*
 * Serves the page's two URI schemes: app requests are answered from the embedded asset table, and
 * ipc requests are turned into command calls. An ipc call takes its command name from the path,
 * its JSON arguments from the query and its raw bytes from the HTTP body, then goes to the
 * dispatcher, whose reply comes back as an HTTP response. Both paths end in respond, which builds
 * the body stream and headers. One SchemeState, created at registration, is shared by the two
 * callbacks.
 */
#include <libsoup/soup.h>

#include <memory>

#include "assets/asset_table.h"
#include "assets/content_policy.h"
#include "bridge/bridge.h"
#include "common/log.h"

namespace pv::bridge {
namespace {

// The dispatcher is borrowed and must outlive the web context; the policy text is built once and
// reused for each start page.
struct SchemeState {
  Dispatcher* dispatcher;
  std::string policy;
};

GInputStream* streamOf(SharedBytes bytes) {
  // The stream reads the shared bytes in place, without a copy. This heap-held pointer keeps them
  // alive until GLib drops the last reference to the GBytes and runs the free function.
  auto* holder = new SharedBytes(std::move(bytes));
  GBytes* wrapped = g_bytes_new_with_free_func(
      (*holder)->data(), (*holder)->size(),
      [](gpointer data) { delete static_cast<SharedBytes*>(data); }, holder);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(wrapped);
  g_bytes_unref(wrapped);
  return stream;
}

// Content-Type goes into the header map too: without it the page reads no content type.
void respond(WebKitURISchemeRequest* request, int status, const std::string& contentType,
             SharedBytes body, const std::vector<std::pair<std::string, std::string>>& headers) {
  // The body must not be null: its size is read here and its data in streamOf.
  GInputStream* stream = streamOf(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(body->size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, contentType.c_str());
  SoupMessageHeaders* map = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(map, "Content-Type", contentType.c_str());
  for (const auto& [name, value] : headers) {
    soup_message_headers_append(map, name.c_str(), value.c_str());
  }
  // The response takes ownership of the map, so it is not released here, unlike the response and
  // the stream below.
  webkit_uri_scheme_response_set_http_headers(response, map);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

SharedBytes textBytes(const std::string& text) {
  return std::make_shared<const Bytes>(text.begin(), text.end());
}

// A failed byte call answers 400 with the failure's structured form, {kind?, message}.
void reject(WebKitURISchemeRequest* request, const Reply& failure,
            const std::vector<std::pair<std::string, std::string>>& headers) {
  respond(request, 400, "application/json", textBytes(jsonText(failure.rejection())), headers);
}

void onAppRequest(WebKitURISchemeRequest* request, gpointer data) {
  const auto& state = *static_cast<SchemeState*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto asset = assets::AssetTable::embedded().serve(path ? path : "");
  if (!asset) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset table damaged");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  std::vector<std::pair<std::string, std::string>> headers;
  // The policy governs a document, so it goes out with the start page and not with scripts, styles
  // or images.
  if (asset->isStartPage) headers.emplace_back("Content-Security-Policy", state.policy);
  respond(request, 200, asset->mediaType, std::make_shared<const Bytes>(std::move(asset->body)),
          headers);
}

std::string queryArgs(WebKitURISchemeRequest* request) {
  // The query must stay percent-encoded until it has been split at "&". For
  // args=%7B%22a%22%3A%22x%26y%22%7D, decoding first would cut the value at the "&" inside "x&y";
  // this way the lookup yields {"a":"x&y"} whole.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED_QUERY,
                          nullptr);
  if (!uri) return {};
  std::string args;
  if (const char* query = g_uri_get_query(uri)) {
    GHashTable* params = g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr);
    if (params) {
      if (auto* value = static_cast<const char*>(g_hash_table_lookup(params, "args"))) {
        // The table owns the value, so it is copied before the table goes.
        args = value;
      }
      g_hash_table_unref(params);
    }
  }
  g_uri_unref(uri);
  return args;
}

SharedBytes readBody(WebKitURISchemeRequest* request) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  // No body stream gives null, which checkArguments tells apart from a body that is present but
  // empty.
  if (!stream) return nullptr;
  auto body = std::make_shared<Bytes>();
  for (;;) {
    GBytes* chunk = g_input_stream_read_bytes(stream, 1 << 20, nullptr, nullptr);
    if (!chunk) break;
    gsize size = 0;
    auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(chunk, &size));
    if (size > 0) body->insert(body->end(), data, data + size);
    g_bytes_unref(chunk);
    // A chunk of zero bytes marks the end of the stream.
    if (size == 0) break;
  }
  g_object_unref(stream);
  return body;
}

void onIpcRequest(WebKitURISchemeRequest* request, gpointer data) {
  auto& state = *static_cast<SchemeState*>(data);
  // The page's origin differs from the ipc scheme's, so each reply needs this header, failures
  // included, or the page could not read it.
  const std::vector<std::pair<std::string, std::string>> cors = {
      {"Access-Control-Allow-Origin", kPageOrigin}};
  const char* path = webkit_uri_scheme_request_get_path(request);
  // The path "/blob_get" gives "blob_get"; a path without a leading slash gives an empty name.
  std::string name = path && *path == '/' ? path + 1 : "";

  Request call;
  // Without args in the query, the call keeps its default empty object, which suits commands that
  // take no arguments.
  if (auto text = queryArgs(request); !text.empty()) {
    call.args = nlohmann::json::parse(text, nullptr, false);
    if (call.args.is_discarded()) {
      reject(request, Reply::error("malformed call arguments"), cors);
      return;
    }
  }
  call.body = readBody(request);

  // The answer may come after this function has returned, so the request is held until the
  // callback has responded. The callback copies cors for the same reason.
  g_object_ref(request);
  state.dispatcher->dispatch(name, std::move(call), [request, cors](Reply reply) {
    switch (reply.kind) {
      case Reply::Kind::Error:
        reject(request, reply, cors);
        break;
      case Reply::Kind::Bytes:
        respond(request, 200, reply.contentType, reply.bytes, cors);
        break;
      case Reply::Kind::Json:
        respond(request, 200, "application/json", textBytes(jsonText(reply.value)), cors);
        break;
    }
    g_object_unref(request);
  });
}

}  // namespace

void registerSchemes(WebKitWebContext* context, Dispatcher& dispatcher,
                     const settings::Endpoints& endpoints) {
  // Lives as long as the web context, which lives as long as the process.
  auto* state = new SchemeState{&dispatcher, assets::contentSecurityPolicy(endpoints)};
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const char* scheme : {"app", "ipc"}) {
    // Secure keeps calls to these schemes from counting as mixed content; CORS-enabled lets the
    // page make cross-origin requests to them.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
  webkit_web_context_register_uri_scheme(context, "app", onAppRequest, state, nullptr);
  webkit_web_context_register_uri_scheme(context, "ipc", onIpcRequest, state, nullptr);
}

}  // namespace pv::bridge
