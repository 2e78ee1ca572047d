#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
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

}  // namespace pv::server::test
