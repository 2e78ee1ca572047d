#include <glib.h>

#include "bridge/bridge.h"
#include "common/log.h"

namespace pv::bridge {
namespace {

// WebKit rejects the page's promise with an Error carrying only a string, so a failure travels as
// the JSON text of its structured form, {kind?, message}, which the page's bridge reads back.
void reject(WebKitScriptMessageReply* reply, const Reply& failure) {
  webkit_script_message_reply_return_error_message(reply, jsonText(failure.rejection()).c_str());
}

// A reply is built in the context of the message it answers, and the message itself is held
// until then. Holding only its context crashed on late replies; building replies in a context
// of our own crashed WebKit's serializer (JavaScriptCore's allocator trapped while it copied
// the reply's property names).
void answer(WebKitScriptMessageReply* reply, JSCValue* message, const Reply& result) {
  switch (result.kind) {
    case Reply::Kind::Error:
      reject(reply, result);
      break;
    case Reply::Kind::Bytes:
      reject(reply, Reply::error("this command answers bytes: call it through ipc://localhost"));
      break;
    case Reply::Kind::Json: {
      JSCValue* value =
          jsc_value_new_from_json(jsc_value_get_context(message), jsonText(result.value).c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      break;
    }
  }
}

gboolean onMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                   gpointer data) {
  auto& dispatcher = *static_cast<Dispatcher*>(data);
  char* text = jsc_value_to_json(message, 0);
  auto call = nlohmann::json::parse(text ? text : "null", nullptr, false);
  g_free(text);
  if (!call.is_object() || !call.contains("cmd") || !call["cmd"].is_string()) {
    reject(reply, Reply::error("malformed call: expected {cmd, args}"));
    return TRUE;
  }
  Request request;
  if (call.contains("args") && !call["args"].is_null()) request.args = call["args"];

  webkit_script_message_reply_ref(reply);
  g_object_ref(message);
  dispatcher.dispatch(call["cmd"].get<std::string>(), std::move(request),
                      [reply, message](Reply result) {
                        answer(reply, message, result);
                        webkit_script_message_reply_unref(reply);
                        g_object_unref(message);
                      });
  return TRUE;
}

}  // namespace

void registerMessageHandler(WebKitUserContentManager* manager, Dispatcher& dispatcher) {
  g_signal_connect(manager, "script-message-with-reply-received::pv", G_CALLBACK(onMessage),
                   &dispatcher);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "pv", nullptr);
}

}  // namespace pv::bridge
