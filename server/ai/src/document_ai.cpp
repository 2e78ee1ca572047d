/*
 * Summarises a PDF or answers a question about it, with a chat model if one is set and by
 * extraction alone if not. Both paths first read the document into sentences, then choose the few
 * that matter, so the prompt holds a selection and not the whole text. When the model fails with
 * ChatModelError, the reason goes to the optional log callback and the extractive result takes its
 * place. Unusable questions are refused before the PDF is read.
 */
#include "pv/ai/document_ai.h"

#include <algorithm>
#include <cctype>

#include "pv/ai/answer.h"
#include "pv/ai/document_text.h"
#include "pv/ai/summarise.h"

namespace pv::ai {

namespace {

// What the model says when the passages do not answer.
constexpr std::string_view kNotFoundReply = "NOT FOUND";

constexpr char kAskInstructions[] =
    "You answer questions about a PDF document using only the numbered passages taken from it. "
    "Answer in one to four sentences of plain text, reusing the passages' own wording where you "
    "can. If the passages do not contain the answer, reply with exactly: NOT FOUND";

constexpr char kSummaryInstructions[] =
    "You summarise a PDF document from representative sentences taken from it, given in "
    "document order. Write a summary of at most 8 sentences of plain text, reusing the "
    "sentences' own wording where you can. Do not add facts they do not state.";

// Only letters and spaces are compared, in upper case, so "Not found." matches. A longer reply
// that merely contains the words does not.
bool saysNotFound(const std::string& reply) {
  std::string upper;
  for (const char c : trimmed(reply)) {
    if (std::isalpha(static_cast<unsigned char>(c)) || c == ' ') {
      upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return upper == kNotFoundReply;
}

}  // namespace

std::string summariseDocument(ByteView pdf, const std::optional<ChatModel>& model,
                              const LogNote& note) {
  // Stays outside the try block: a Refusal for an unreadable document reaches the caller whether
  // or not there is a model.
  const DocumentSentences document = readSentences(pdf);
  if (model) {
    const auto sentences = representativeSentences(document, kPromptSentences);
    if (!sentences.empty()) {
      std::string prompt = "Sentences from the document:\n";
      for (const auto& sentence : sentences) prompt += "- " + sentence.text + "\n";
      try {
        std::string summary = trimmed(complete(*model, kSummaryInstructions, prompt));
        if (!summary.empty()) return summary;
        if (note) note("chat model gave an empty summary; using the extractive one");
      } catch (const ChatModelError& e) {
        if (note) note(std::string(e.what()) + "; using the extractive summary");
      }
    }
  }
  // Reached without a model, with no sentences to send, after an empty summary or after a failed
  // call.
  return joinSentences(representativeSentences(document, kSummarySentences));
}

AskResult askDocument(ByteView pdf, std::string_view question,
                      const std::optional<ChatModel>& model, const LogNote& note) {
  const std::string asked = trimmed(question);
  if (asked.empty()) throw Refusal(std::string(kNoQuestionSentence), "blank question");
  // The limit is in bytes after trimming, so surrounding blanks do not count but a non-ASCII
  // letter counts more than once.
  if (asked.size() > kMaxQuestionBytes) {
    throw Refusal(std::string(kLongQuestionSentence),
                  "question of " + std::to_string(asked.size()) + " bytes");
  }
  const DocumentSentences document = readSentences(pdf);
  if (model) {
    const auto passages = bestPassages(document, asked, kPromptPassages);
    // With nothing relevant to show, the model is not called and the result is the empty one, as
    // for a NOT FOUND reply.
    if (passages.empty()) return {};
    std::string prompt = "Passages:\n";
    for (std::size_t i = 0; i < passages.size(); ++i) {
      // Passages and pages are stored counting from 0 and shown counting from 1: the first
      // passage, on stored page 14, reads "[1] (page 15)".
      prompt += "[" + std::to_string(i + 1) + "] (page " + std::to_string(passages[i].page + 1) +
                ") " + passages[i].text + "\n\n";
    }
    prompt += "Question: " + asked;
    try {
      const std::string reply = trimmed(complete(*model, kAskInstructions, prompt));
      if (reply.empty() || saysNotFound(reply)) return {};
      return {true, reply};
    } catch (const ChatModelError& e) {
      if (note) note(std::string(e.what()) + "; using the extractive answer");
    }
  }
  const Answer answer = answerFromDocument(document, asked);
  return {answer.found, answer.text};
}

}  // namespace pv::ai
