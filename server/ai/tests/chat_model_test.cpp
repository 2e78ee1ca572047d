/*
 * Tests the chat model path end to end against a small HTTP server run inside the test process.
 * The server records what it is asked and answers with a reply or status set by the test, so both
 * the prompt sent and the handling of the answer can be checked. Real text comes from a PDF
 * installed on the system, and tests that need it are skipped where it is absent. The last test
 * covers the settings read from the environment.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "pv/ai/document_ai.h"
#include "pv/text.h"

namespace pv::ai {
namespace {

const char* const kManual = "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf";
const char* const kKey = "sk-test-7f3a9c";

// A missing file gives empty bytes, not an error; the tests take that as the sign to skip.
Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A chat-completions endpoint on a loopback port that answers with `reply` (or with `status`
// and no reply) and keeps the requests it got.
class FakeChatEndpoint {
 public:
  FakeChatEndpoint() {
    // Runs on a server thread while the test thread sets answers and reads requests, hence the
    // lock.
    server_.Post("/v1/chat/completions", [this](const httplib::Request& request,
                                                httplib::Response& response) {
      std::lock_guard lock(mutex_);
      // A body that is not JSON is recorded as a discarded value and does not throw inside the
      // handler.
      requests_.push_back({request.get_header_value("Authorization"),
                           nlohmann::json::parse(request.body, nullptr, false)});
      // The request is recorded before this branch, so failed calls are seen as well. The error
      // body is valid JSON, which means the client has to reject it by its status.
      if (status_ != 200) {
        response.status = status_;
        response.set_content(R"({"error":{"message":"overloaded"}})", "application/json");
        return;
      }
      const nlohmann::json body = {{"id", "chatcmpl-1"},
                                   {"object", "chat.completion"},
                                   {"choices",
                                    {{{"index", 0},
                                      {"message", {{"role", "assistant"}, {"content", reply_}}},
                                      {"finish_reason", "stop"}}}}};
      response.set_content(body.dump(), "application/json");
    });
    // The system picks a free port, so tests running side by side do not collide. Binding happens
    // before the thread starts, so port_ is settled by the time model() reads it.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Stopping before the loop runs would leave it running: wait until it does.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~FakeChatEndpoint() {
    // Must come before the join: the thread returns only once listening has stopped, and joining
    // first would wait forever.
    server_.stop();
    thread_.join();
  }

  void answer(int status, std::string reply) {
    std::lock_guard lock(mutex_);
    status_ = status;
    reply_ = std::move(reply);
  }

  // Values follow the order of ChatModel's fields: address, model name, key and the time limit in
  // seconds.
  ChatModel model() const {
    return {"http://127.0.0.1:" + std::to_string(port_) + "/v1/chat/completions", "tiny-test", kKey,
            30};
  }

  struct Seen {
    std::string authorization;
    nlohmann::json body;
  };
  // Returns a copy made under the lock, so the caller can inspect it while the server goes on
  // running.
  std::vector<Seen> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  // Guards status_, reply_ and requests_, which both threads use.
  std::mutex mutex_;
  int status_ = 200;
  std::string reply_;
  std::vector<Seen> requests_;
};

// The system message is at index 0 and the user message at index 1, as complete() builds them.
std::string userMessage(const nlohmann::json& body) {
  return body["messages"][1]["content"].get<std::string>();
}

TEST(ChatModel, AsksWithTheBestPassagesOnlyAndGivesTheModelsAnswer) {
  const Bytes manual = readFile(kManual);
  if (manual.empty()) GTEST_SKIP() << kManual << " is not installed";
  FakeChatEndpoint endpoint;
  const std::string reply = "Use application/octet-stream for binary data.";
  endpoint.answer(200, reply);
  std::vector<std::string> notes;
  const AskResult result =
      askDocument(manual, "What type should be used when no magic rule matches binary data?",
                  endpoint.model(), [&](const std::string& n) { notes.push_back(n); });
  EXPECT_TRUE(result.found);
  EXPECT_EQ(result.answer, reply);
  // A note is written only when falling back, so an empty list shows that the answer came from the
  // model.
  EXPECT_TRUE(notes.empty());

  const auto requests = endpoint.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].authorization, std::string("Bearer ") + kKey);
  EXPECT_EQ(requests[0].body["model"], "tiny-test");
  const std::string prompt = userMessage(requests[0].body);
  // The passage that answers goes in; the rest of the manual does not.
  EXPECT_NE(prompt.find("application/octet-stream for binary data"), std::string::npos);
  // Pages in the prompt count from 1.
  EXPECT_NE(prompt.find("(page 15)"), std::string::npos);
  const std::string whole = extractText(manual).fullText;
  // A quarter of the full text is a loose upper limit that still fails if the whole document is
  // sent.
  EXPECT_LT(prompt.size(), whole.size() / 4);
}

TEST(ChatModel, RepliesAndFailuresBecomeTheRightResult) {
  const Bytes manual = readFile(kManual);
  if (manual.empty()) GTEST_SKIP() << kManual << " is not installed";
  const std::string question = "When is a type a subclass of another type?";
  // Run without a model to learn the extractive answer, which the failing case below must
  // reproduce exactly.
  const AskResult extractive = askDocument(manual, question, std::nullopt, {});
  ASSERT_TRUE(extractive.found);

  // The second case ends in a full stop to show that punctuation around the agreed words does not
  // matter. The 503 case expects exactly one note, the others none.
  const struct {
    const char* name;
    int status;
    std::string reply;
    bool found;
    std::string answer;
    bool noted;
  } cases[] = {
      {"the model's answer", 200, "When every instance of it is one of the other.", true,
       "When every instance of it is one of the other.", false},
      {"the model finds nothing", 200, "NOT FOUND.", false, "", false},
      {"the model fails: the passage stands in", 503, "", true, extractive.answer, true},
  };
  for (const auto& c : cases) {
    // A new server for each case, so no answer carries over from the one before.
    FakeChatEndpoint endpoint;
    endpoint.answer(c.status, c.reply);
    std::vector<std::string> notes;
    const AskResult result = askDocument(manual, question, endpoint.model(),
                                         [&](const std::string& n) { notes.push_back(n); });
    EXPECT_EQ(result.found, c.found) << c.name;
    EXPECT_EQ(result.answer, c.answer) << c.name;
    EXPECT_EQ(notes.size(), c.noted ? 1u : 0u) << c.name;
    // Notes are meant for a log, so the key must not turn up in them.
    for (const auto& note : notes) EXPECT_EQ(note.find(kKey), std::string::npos) << note;
  }
}

TEST(ChatModel, SummarisesFromRepresentativeSentences) {
  const Bytes manual = readFile(kManual);
  if (manual.empty()) GTEST_SKIP() << kManual << " is not installed";
  FakeChatEndpoint endpoint;
  // The blanks and the line break around the reply check that the summary is trimmed.
  endpoint.answer(200, "  The handbook describes the shared MIME database.\n");
  const std::string summary = summariseDocument(manual, endpoint.model(), {});
  EXPECT_EQ(summary, "The handbook describes the shared MIME database.");
  const auto requests = endpoint.requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string prompt = userMessage(requests[0].body);
  std::size_t lines = 0;
  for (const char c : prompt) lines += c == '\n';
  // Each sentence takes one line and the heading one more. Sentences hold no line breaks
  // themselves, as joining lines turns white space into single spaces.
  EXPECT_LE(lines, kPromptSentences + 1);
}

TEST(ChatModel, ReadsItsSettingsFromTheEnvironment) {
  // Without a URL there is no model, whatever else may be set.
  unsetenv("PV_LLM_URL");
  EXPECT_FALSE(chatModelFromEnvironment());
  // Nothing has to listen at this address, since reading the settings sends no request.
  setenv("PV_LLM_URL", "http://127.0.0.1:9/v1/chat/completions", 1);
  setenv("PV_LLM_KEY", kKey, 1);
  // Cleared so that the fallback name "default" is what gets tested, not a value from the
  // machine's own environment.
  unsetenv("PV_LLM_MODEL");
  const auto model = chatModelFromEnvironment();
  ASSERT_TRUE(model);
  EXPECT_EQ(model->url, "http://127.0.0.1:9/v1/chat/completions");
  EXPECT_EQ(model->key, kKey);
  EXPECT_EQ(model->model, "default");
  // The environment belongs to the whole process, so the values are removed before other tests can
  // read them.
  unsetenv("PV_LLM_URL");
  unsetenv("PV_LLM_KEY");
}

}  // namespace
}  // namespace pv::ai
