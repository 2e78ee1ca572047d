#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

// The server tests' side of the wire: the real pvserver binary started on free loopback ports
// with a throw-away data folder, and a small libcurl client to talk to it.
namespace pv::server::test {

struct HttpResponse {
  long status = 0;
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case

  // The body as JSON (a discarded value when it is not JSON).
  nlohmann::json json() const;
  // The `message` of a JSON failure answer, or "" when there is none.
  std::string message() const;
  std::string header(const std::string& lowerCaseName) const;
};

struct FormField {
  std::string name;
  std::string content;
  std::string filename;     // set for file parts
  std::string contentType;  // set for file parts
};

using Headers = std::vector<std::string>;  // "Name: value" lines

// One connection's worth of client: requests made through the same client reuse its connection
// (keep-alive), as the app does. Not for sharing between threads. `base` is prefixed to paths
// that are not whole URLs.
class HttpClient {
 public:
  explicit HttpClient(std::string base);
  ~HttpClient();
  HttpClient(HttpClient&& other) noexcept;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends "Authorization: Bearer token" with every later request; "" stops it.
  void setBearer(std::string token) { bearer_ = std::move(token); }
  // Redirects are not followed: tests look at them.
  HttpResponse get(const std::string& path, const Headers& headers = {});
  HttpResponse post(const std::string& path, const nlohmann::json& body,
                    const Headers& headers = {});
  HttpResponse postRaw(const std::string& path, const std::string& body,
                       const std::string& contentType, const Headers& headers = {});
  HttpResponse postMultipart(const std::string& path, const std::vector<FormField>& fields,
                             const Headers& headers = {});
  // Form-encoded, as a browser posts a page's form.
  HttpResponse postForm(const std::string& path,
                        const std::vector<std::pair<std::string, std::string>>& fields,
                        const Headers& headers = {});
  HttpResponse request(const std::string& method, const std::string& path,
                       const std::string& body = "", const Headers& headers = {});

 private:
  HttpResponse perform(const std::string& method, const std::string& path, const std::string* body,
                       const std::vector<FormField>* form, const Headers& headers);

  std::string base_;
  std::string bearer_;
  void* curl_;
};

// Percent-encodes for a query string or a form body.
std::string urlEncode(const std::string& text);

// What a run of `pvserver …` from the shell gave.
struct CommandResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// A real pvserver on ports 0 with its own data folder, stopped and removed when this goes.
class TestServer {
 public:
  // `extraArgs` go after "serve", e.g. {"--max-upload", "1M"}.
  explicit TestServer(std::vector<std::string> extraArgs = {});
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // Stops the server (SIGTERM, then waits) and starts it again on the same data folder.
  void restart();

  // "http://127.0.0.1:PORT": the web pages' origin; apiBase() adds "/api".
  const std::string& webOrigin() const { return webOrigin_; }
  std::string apiBase() const { return webOrigin_ + "/api"; }
  const std::string& storageOrigin() const { return storageOrigin_; }
  const std::filesystem::path& dataDir() const { return dataDir_; }

  HttpClient api() const { return HttpClient(apiBase()); }
  HttpClient web() const { return HttpClient(webOrigin_); }

  // Runs `pvserver ARGS --data DIR` with `input` on standard input.
  CommandResult run(std::vector<std::string> args, const std::string& input = "") const;
  // Creates an account through `pvserver user add`; fails the test when it cannot.
  void addUser(const std::string& email, const std::string& password,
               const std::string& name = "") const;
  // Signs in by e-mail and password and answers the token; fails the test when it cannot.
  std::string signIn(const std::string& email, const std::string& password) const;

  // Everything the server wrote to its log so far.
  std::string log() const;

 private:
  void start();
  void stop();

  std::vector<std::string> extraArgs_;
  std::filesystem::path root_;
  std::filesystem::path dataDir_;
  std::filesystem::path logPath_;
  pid_t pid_ = -1;
  std::string webOrigin_;
  std::string storageOrigin_;
};

// An account a suite's shared server holds from the start.
struct Account {
  std::string email;
  std::string password;
  std::string name;
};

// A suite whose tests share one pvserver, started before its first test and stopped after its
// last. `Suite` may name the server's extra arguments (`static std::vector<std::string>
// serverArgs()`) and the accounts it holds (`static std::vector<Account> accounts()`); each
// account signs in once, when a test first asks for its token.
template <typename Suite>
class SharedServerTest : public ::testing::Test {
 public:
  static std::vector<std::string> serverArgs() { return {}; }
  static std::vector<Account> accounts() { return {}; }

 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<TestServer>(Suite::serverArgs());
    for (const auto& account : Suite::accounts()) {
      server_->addUser(account.email, account.password, account.name);
    }
  }
  static void TearDownTestSuite() {
    tokens_.clear();
    server_.reset();
  }

  static TestServer& server() { return *server_; }

  // The token of one of the suite's accounts.
  static const std::string& token(const std::string& email) {
    if (auto it = tokens_.find(email); it != tokens_.end()) return it->second;
    for (const auto& account : Suite::accounts()) {
      if (account.email == email) {
        return tokens_.emplace(email, server_->signIn(email, account.password)).first->second;
      }
    }
    throw std::logic_error("INTERNAL ERROR: the suite has no account " + email);
  }

  // An API client signed in as one of the suite's accounts.
  static HttpClient apiAs(const std::string& email) {
    HttpClient client = server_->api();
    client.setBearer(token(email));
    return client;
  }

 private:
  static inline std::unique_ptr<TestServer> server_;
  static inline std::map<std::string, std::string> tokens_;
};

}  // namespace pv::server::test
