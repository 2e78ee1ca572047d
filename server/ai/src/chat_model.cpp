/*
 * Posts one system message and one user message to a chat endpoint over libcurl and returns the
 * text of the first choice. The settings come from environment variables, and without a URL there
 * is no model at all, which callers see as an empty optional. A reply passes through its checks in
 * a fixed order: transport, HTTP status, JSON, choices, message. The first check that fails throws
 * ChatModelError, so a returned string is always content the endpoint sent.
 */
#include "pv/ai/chat_model.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

namespace pv::ai {

namespace {

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// libcurl may deliver one reply in several pieces, so each is appended. Returning any number other
// than the bytes received would make libcurl abort the transfer.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// An unset variable and one set to nothing both come back as an empty string, so callers test only
// for empty.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// A reply may echo the prompt, which holds the document's words: the log gets its size only.
std::string sizeOf(const std::string& reply) {
  return "(" + std::to_string(reply.size()) + " bytes)";
}

}  // namespace

std::optional<ChatModel> chatModelFromEnvironment() {
  ChatModel model;
  model.url = environment("PV_LLM_URL");
  if (model.url.empty()) return std::nullopt;
  model.model = environment("PV_LLM_MODEL");
  if (model.model.empty()) model.model = "default";
  model.key = environment("PV_LLM_KEY");
  return model;
}

std::string complete(const ChatModel& model, const std::string& system, const std::string& user) {
  // The global set-up must finish before any handle is made; call_once makes threads that arrive
  // together wait for the first one.
  static std::once_flag curlReady;
  std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  const nlohmann::json request = {
      {"model", model.model},
      {"messages",
       {{{"role", "system"}, {"content", system}}, {{"role", "user"}, {"content", user}}}},
      {"temperature", 0.2},
  };
  const std::string body = request.dump();

  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) throw ChatModelError("chat model: curl_easy_init failed");
  curl_slist* list = curl_slist_append(nullptr, "Content-Type: application/json");
  if (list != nullptr && !model.key.empty()) {
    list = curl_slist_append(list, ("Authorization: Bearer " + model.key).c_str());
  }
  // libcurl keeps the pointer to this list and does not copy it, so the list has to live until the
  // transfer is over.
  const std::unique_ptr<curl_slist, HeaderListDeleter> headers(list);
  std::string reply;
  // Starts zeroed, so an empty first character after a failure means libcurl left no detail and
  // the generic text for the code is used.
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl.get(), CURLOPT_URL, model.url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  // The body is not copied either: `body` must stay alive and unchanged until curl_easy_perform
  // returns.
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 10L);
  // Limits the whole transfer, connecting included, while the line above limits connecting alone.
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, model.timeoutSeconds);
  // Keeps libcurl from using signals for its timeouts, which would disturb a process with several
  // threads.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  // The endpoint is a web address; anything else (file://, …) in the setting is refused.
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");

  const CURLcode result = curl_easy_perform(curl.get());
  if (result != CURLE_OK) {
    throw ChatModelError("chat model unreachable: " +
                         std::string(error[0] != 0 ? error : curl_easy_strerror(result)));
  }
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // An HTTP error still counts as CURLE_OK, so the status needs its own test. Redirects are not
  // followed, so a 302 ends here too.
  if (status < 200 || status >= 300) {
    throw ChatModelError("chat model answered HTTP " + std::to_string(status) + " " +
                         sizeOf(reply));
  }
  // With exceptions turned off, malformed input gives a discarded value, which the next test turns
  // into a ChatModelError.
  const auto parsed = nlohmann::json::parse(reply, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    throw ChatModelError("chat model answered something other than JSON " + sizeOf(reply));
  }
  const auto choices = parsed.find("choices");
  // The order matters: the array must be known to hold something before its element 0 is looked
  // at.
  if (choices == parsed.end() || !choices->is_array() || choices->empty() ||
      !(*choices)[0].is_object()) {
    throw ChatModelError("chat model answered without choices " + sizeOf(reply));
  }
  const auto& first = (*choices)[0];
  const auto message = first.find("message");
  if (message == first.end() || !message->is_object() || !message->contains("content") ||
      !(*message)["content"].is_string()) {
    throw ChatModelError("chat model answered without a message " + sizeOf(reply));
  }
  return (*message)["content"].get<std::string>();
}

}  // namespace pv::ai
