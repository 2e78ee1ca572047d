/*
 * Drives the real server program from tests and speaks HTTP to it. TestServer forks the binary,
 * reads the addresses it bound from its standard output, and hands out clients for those
 * addresses. The client's request methods end in perform(), which sets up one libcurl handle
 * afresh for each request and fills an HttpResponse through two callbacks. Accounts are made by
 * running the same binary a second time on the same data folder, and tokens are fetched over HTTP,
 * so a server must be running before a test signs in.
 */
#include "harness.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace pv::server::test {
namespace fs = std::filesystem;

nlohmann::json HttpResponse::json() const {
  // With exceptions off, a malformed body gives a discarded value, so message() and signIn() can
  // ask is_object() without a try block.
  return nlohmann::json::parse(body, nullptr, false);
}

std::string HttpResponse::message() const {
  auto parsed = json();
  // The order matters: contains() guards the lookup, since operator[] on a non-const object would
  // insert a null for a missing key.
  if (parsed.is_object() && parsed.contains("message") && parsed["message"].is_string()) {
    return parsed["message"];
  }
  return "";
}

std::string HttpResponse::header(const std::string& lowerCaseName) const {
  // The match is exact, and collectHeader() stores names in lower case, so "Set-Cookie" finds
  // nothing where "set-cookie" does. A missing header and an empty one both give "".
  auto found = headers.find(lowerCaseName);
  return found == headers.end() ? "" : found->second;
}

std::string urlEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Reading each byte as unsigned keeps bytes above 127 valid for isalnum() and keeps c >> 4
  // within 0 to 15. A space (0x20) becomes "%20", and a two-byte UTF-8 letter becomes two escapes.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

namespace {

// libcurl may deliver a body in several pieces, so each is appended. Returning a count other than
// the one given would make libcurl abort the transfer.
std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// Called once per header line. The status line and the closing blank line normally hold no colon
// and are passed over; a header sent twice keeps its last value.
std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* target) {
  std::string line(data, size * count);
  auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    // Drops the line ending: " text/html\r\n" ends as "text/html". When nothing but blanks is
    // left, find_last_not_of gives npos, npos + 1 wraps to 0, and the whole value is erased.
    value.erase(value.find_last_not_of("\r\n \t") + 1);
    (*static_cast<std::map<std::string, std::string>*>(target))[name] = value;
  }
  return size * count;
}

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

}  // namespace

HttpClient::HttpClient(std::string base) : base_(std::move(base)) {
  // A function-local static is initialised once even when several threads build clients together,
  // and it comes before the first curl_easy_init().
  static CurlGlobal global;
  curl_ = curl_easy_init();
}

HttpClient::~HttpClient() {
  if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

HttpClient::HttpClient(HttpClient&& other) noexcept
    : base_(std::move(other.base_)), bearer_(std::move(other.bearer_)), curl_(other.curl_) {
  // Leaves the moved-from client without a handle, so its destructor skips the cleanup and the
  // handle is released once. Such a client must not send requests.
  other.curl_ = nullptr;
}

HttpResponse HttpClient::get(const std::string& path, const Headers& headers) {
  return perform("GET", path, nullptr, nullptr, headers);
}

HttpResponse HttpClient::post(const std::string& path, const nlohmann::json& body,
                              const Headers& headers) {
  return postRaw(path, body.dump(), "application/json", headers);
}

HttpResponse HttpClient::postRaw(const std::string& path, const std::string& body,
                                 const std::string& contentType, const Headers& headers) {
  Headers all = headers;
  // Goes after the caller's own lines, on a copy, because the caller's list is const.
  all.push_back("Content-Type: " + contentType);
  return perform("POST", path, &body, nullptr, all);
}

HttpResponse HttpClient::postMultipart(const std::string& path,
                                       const std::vector<FormField>& fields,
                                       const Headers& headers) {
  // No Content-Type is added here: libcurl writes it itself, as it has to name the boundary
  // between the parts.
  return perform("POST", path, nullptr, &fields, headers);
}

HttpResponse HttpClient::postForm(const std::string& path,
                                  const std::vector<std::pair<std::string, std::string>>& fields,
                                  const Headers& headers) {
  std::string body;
  for (const auto& [name, value] : fields) {
    // After the first field the body holds at least "=", so the separator goes between fields and
    // not in front. Fields a="x y" and b="1" give "a=x%20y&b=1".
    if (!body.empty()) body += '&';
    body += urlEncode(name) + "=" + urlEncode(value);
  }
  return postRaw(path, body, "application/x-www-form-urlencoded", headers);
}

HttpResponse HttpClient::request(const std::string& method, const std::string& path,
                                 const std::string& body, const Headers& headers) {
  // The body pointer is set even for an empty string, so a DELETE without content goes out with an
  // explicit zero-length body. For "GET" perform() ignores the body.
  return perform(method, path, &body, nullptr, headers);
}

HttpResponse HttpClient::perform(const std::string& method, const std::string& path,
                                 const std::string* body, const std::vector<FormField>* form,
                                 const Headers& headers) {
  CURL* curl = static_cast<CURL*>(curl_);
  // Clears the options of the previous request, such as a custom method or a body pointer that no
  // longer holds, while libcurl keeps the open connection for reuse.
  curl_easy_reset(curl);
  HttpResponse response;
  // Tests for a prefix: a whole URL the server answered is used as it stands, while
  // "/storage/recent" is put behind the base.
  std::string url = path.rfind("http", 0) == 0 ? path : base_ + path;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response.headers);
  // Generous: two shared cores under several builds can be slow; tests wait on answers, not time.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 300L);
  // Keeps libcurl from using signals for its timeouts, which is needed when several threads run
  // requests at once.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);

  curl_slist* list = nullptr;
  // curl_slist_append() copies the text, so the temporary Authorization string below may go at
  // once. It returns the list's head, which has to be kept.
  for (const std::string& header : headers) list = curl_slist_append(list, header.c_str());
  if (!bearer_.empty()) list = curl_slist_append(list, ("Authorization: Bearer " + bearer_).c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);

  curl_mime* mime = nullptr;
  if (form) {
    mime = curl_mime_init(curl);
    for (const FormField& field : *form) {
      curl_mimepart* part = curl_mime_addpart(mime);
      curl_mime_name(part, field.name.c_str());
      // The explicit size lets a part carry zero bytes; libcurl copies the content.
      curl_mime_data(part, field.content.data(), field.content.size());
      if (!field.filename.empty()) curl_mime_filename(part, field.filename.c_str());
      if (!field.contentType.empty()) curl_mime_type(part, field.contentType.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
  } else if (body && method != "GET") {
    // libcurl keeps this pointer without copying, so the body must outlive curl_easy_perform(); it
    // does, as the caller holds it for the whole call. The size set next keeps zero bytes from
    // ending it early.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  }
  if (method != "GET" && method != "POST") {
    // POSTFIELDS switches libcurl to POST, so for PUT, DELETE and the like this replaces the
    // method word and leaves the body handling as it is.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method == "POST" && !form && !body) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
  }

  CURLcode code = curl_easy_perform(curl);
  // The header list and the form must live until the transfer ends. Both are released before the
  // result is checked, so a failed request frees them too.
  curl_slist_free_all(list);
  if (mime) curl_mime_free(mime);
  if (code != CURLE_OK) {
    // Marks the test as failed without stopping it. The caller gets status 0, and perhaps part of
    // a body. An answer such as 404 does not come here, since for libcurl that transfer succeeded.
    ADD_FAILURE() << method << " " << url << ": " << curl_easy_strerror(code);
    return response;
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

TestServer::TestServer(std::vector<std::string> extraArgs) : extraArgs_(std::move(extraArgs)) {
  // mkdtemp() overwrites the X characters in place, so it needs this writable string, which
  // afterwards holds the real folder name.
  std::string pattern = (fs::temp_directory_path() / "pvserver-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temp folder");
  root_ = pattern;
  dataDir_ = root_ / "data";
  logPath_ = root_ / "server.log";
  start();
}

TestServer::~TestServer() {
  // The server has to be gone before its folder is removed, or it could still write there. The
  // error_code overload keeps a failed removal from throwing out of the destructor.
  stop();
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void TestServer::restart() {
  // The ports are chosen anew, so the origins may change; clients made before a restart keep the
  // old address.
  stop();
  start();
}

void TestServer::start() {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
  // Port 0 lets the system pick free ports, so servers of tests running side by side do not
  // collide. The ports are known once the ready line is read.
  std::vector<std::string> args = {PV_SERVER_BINARY, "serve", "--listen", "127.0.0.1:0",
                                   "--storage-listen", "127.0.0.1:0", "--data",
                                   dataDir_.string()};
  args.insert(args.end(), extraArgs_.begin(), extraArgs_.end());
  pid_ = ::fork();
  // The child sends its output to the pipe and its errors to the log, then becomes the server. If
  // execv() fails, _exit(127) ends it without running the test program's exit handlers.
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    // Appending keeps the log of earlier runs across restart().
    int log = ::open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::dup2(log, STDERR_FILENO);
    ::close(out[0]);
    // execv() wants a null-terminated array of pointers; these point into args, which stays
    // unchanged until the call.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // Wait for the ready line, as long as it takes a loaded machine, but no longer than the
  // process lives.
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd pfd{out[0], POLLIN, 0};
    // Waiting a second at a time lets the loop look at the deadline again; a timeout or an
    // interrupted poll just tries once more.
    if (::poll(&pfd, 1, 1000) <= 0) continue;
    char buffer[256];
    ssize_t n = ::read(out[0], buffer, sizeof buffer);
    // The parent has closed its own write end, so a server that dies before the ready line shows
    // up as end of file instead of using up the two minutes.
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  std::smatch match;
  static const std::regex ready(R"(pvserver: api (http://\S+) storage (http://\S+))");
  if (!std::regex_search(line, match, ready)) {
    // start() may run from the constructor, and then no destructor follows the throw, so the child
    // is ended and waited for here. That also completes the log before it is quoted.
    stop();
    throw std::runtime_error("pvserver did not start; its log says:\n" + log());
  }
  webOrigin_ = match[1];
  storageOrigin_ = match[2];
}

void TestServer::stop() {
  // The guard matters beyond saving work: kill() with -1 would signal every process the user may
  // signal, and with 0 the test's own process group.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

CommandResult TestServer::run(std::vector<std::string> args, const std::string& input) const {
  // Files rather than pipes, so long input or output cannot block either side. The names are
  // fixed, so two runs on one TestServer must not overlap.
  fs::path in = root_ / "command.in", out = root_ / "command.out", err = root_ / "command.err";
  // The temporary stream closes at the end of this statement, so the input is complete on disk
  // before the fork.
  std::ofstream(in, std::ios::binary) << input;
  args.insert(args.begin(), PV_SERVER_BINARY);
  args.push_back("--data");
  args.push_back(dataDir_.string());
  pid_t pid = ::fork();
  if (pid == 0) {
    int inFd = ::open(in.c_str(), O_RDONLY);
    int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(inFd, STDIN_FILENO);
    ::dup2(outFd, STDOUT_FILENO);
    ::dup2(errFd, STDERR_FILENO);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  auto slurp = [](const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  };
  // A command ended by a signal gives -1, and one that could not be started gives 127.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}

void TestServer::addUser(const std::string& email, const std::string& password,
                         const std::string& name) const {
  std::vector<std::string> args = {"user", "add", email};
  if (!name.empty()) {
    args.push_back("--name");
    args.push_back(name);
  }
  // The password goes in as a line on standard input, not as an argument.
  CommandResult result = run(args, password + "\n");
  // ASSERT_EQ returns from this function alone, which is why it is void; the calling test carries
  // on, marked as failed.
  ASSERT_EQ(result.exitCode, 0) << result.err;
}

std::string TestServer::signIn(const std::string& email, const std::string& password) const {
  HttpClient client = api();
  HttpResponse response =
      client.post("/auth/desktop/login", {{"email", email}, {"password", password}});
  // A wrong status is recorded but does not end the call; the token check below decides whether ""
  // is returned.
  EXPECT_EQ(response.status, 200) << response.body;
  auto json = response.json();
  if (!json.is_object() || !json.contains("token") || !json["token"].is_string()) {
    ADD_FAILURE() << "no token in " << response.body;
    return "";
  }
  return json["token"];
}

std::string TestServer::log() const {
  std::ifstream file(logPath_, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace pv::server::test
