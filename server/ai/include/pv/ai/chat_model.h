#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace pv::ai {

// Where an OpenAI-compatible chat-completions endpoint is and how to call it.
struct ChatModel {
  std::string url;    // the endpoint itself, e.g. http://127.0.0.1:8080/v1/chat/completions
  std::string model;  // sent as "model"
  std::string key;    // sent as a bearer token when not empty; never logged
  long timeoutSeconds = 120;
};

// The endpoint named by PV_LLM_URL, with PV_LLM_MODEL (default "default") and PV_LLM_KEY; none
// when PV_LLM_URL is unset or empty.
std::optional<ChatModel> chatModelFromEnvironment();

// A call to the endpoint that failed; the message is for the log and never holds the key.
class ChatModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Sends one system and one user message and returns the reply's text (the first choice's
// message content). Raises ChatModelError when the endpoint cannot be reached, answers outside
// 2xx, or answers without a reply.
std::string complete(const ChatModel& model, const std::string& system, const std::string& user);

}  // namespace pv::ai
