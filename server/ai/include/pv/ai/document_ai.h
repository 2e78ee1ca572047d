#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pv/ai/chat_model.h"
#include "pv/bytes.h"

namespace pv::ai {

// Receives notes for the server's log (a chat model that failed and was stood in for). Notes
// never hold the document's text or the model's key.
using LogNote = std::function<void(const std::string&)>;

// The longest question taken, in bytes; the app sends at most 500 characters.
inline constexpr std::size_t kMaxQuestionBytes = 2000;

inline constexpr std::string_view kNoQuestionSentence = "Type a question first.";
inline constexpr std::string_view kLongQuestionSentence =
    "That question is too long. Please shorten it and try again.";

// Passages of the document that go into a chat model's prompt, best first.
inline constexpr std::size_t kPromptPassages = 5;
// Representative sentences a chat model summarises from, in document order.
inline constexpr std::size_t kPromptSentences = 40;

// The summary of a PDF: its most representative sentences; with a chat model, the model's
// summary of those sentences (never the whole document). When the model fails, the extractive
// summary is given and the failure noted. Raises Refusal for a PDF without text, an encrypted
// or unreadable one.
std::string summariseDocument(ByteView pdf, const std::optional<ChatModel>& model,
                              const LogNote& note);

struct AskResult {
  bool found = false;
  std::string answer;
};

// The answer to `question` from a PDF: the best-matching passage, as the page has it, so that
// its words are found on that page; with a chat model, the model's answer from the best
// passages, or not found when the model says the passages hold no answer. When the model fails,
// the extractive answer is given and the failure noted. Raises Refusal for a blank or overlong
// question and as summariseDocument.
AskResult askDocument(ByteView pdf, std::string_view question,
                      const std::optional<ChatModel>& model, const LogNote& note);

}  // namespace pv::ai
