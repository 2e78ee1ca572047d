/*
 * Serves canned HTTP answers to the code under test from a background thread. The constructor
 * binds a free port and starts the thread; a test then sets up answers with route(), points its
 * client at base(), and reads what arrived through requests() or awaitRequest(). The thread takes
 * one connection, parses and records the request, looks up the answer by path and sends it. Routes
 * and recorded requests are shared between the threads under one mutex, and the destructor stops
 * the thread before closing the listening socket.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pv::test {

// A small HTTP/1.1 server on 127.0.0.1 for tests: it records every request and answers each path
// as told. One connection at a time, each closed after its answer.
class LoopbackHttpServer {
 public:
  struct Response {
    int status = 200;
    std::string body{};
    std::string contentType = "application/octet-stream";
    bool announceLength = true;  // false: no Content-Length, the end of the body is the close
    bool neverAnswer = false;    // keep the connection open and silent until the server stops
  };

  struct Recorded {
    std::string method;
    // Kept with its query string, although routes are matched without it.
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;  // as sent, in order
    std::string body{};

    // Header names are compared without regard to case, as HTTP asks; with repeated headers the
    // first one sent is returned.
    std::optional<std::string> header(const std::string& name) const {
      for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
      }
      return std::nullopt;
    }
  };

  LoopbackHttpServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so tests running side by side do not collide.
    // getsockname then reads back which one it was.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listenFd_, 16) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // Started last, once the socket is listening and the port is known. Clients can connect from
    // here on, even before the thread first accepts.
    thread_ = std::thread([this] { serve(); });
  }

  ~LoopbackHttpServer() {
    // The thread's waits last at most 50 ms each before it looks at this flag again, so the join
    // is short. The socket is closed after the join because the thread still polls it until then.
    stopping_ = true;
    thread_.join();
    ::close(listenFd_);
  }

  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void route(const std::string& path, Response response) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(response);
  }

  // Returns a copy, as the serving thread may add to the list as soon as the lock is released.
  std::vector<Recorded> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // The request with this index once it has arrived; nothing when it has not within `limit`.
  std::optional<Recorded> awaitRequest(std::size_t index,
                                       std::chrono::seconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    // The condition is tested before waiting, so a request that came earlier is found at once.
    // Index 0 is the first request, hence "size greater than index".
    if (!arrived_.wait_for(lock, limit, [&] { return requests_.size() > index; })) {
      return std::nullopt;
    }
    return requests_[index];
  }

 private:
  void serve() {
    while (!stopping_) {
      pollfd waiting{listenFd_, POLLIN, 0};
      // A short timeout instead of an endless wait, so that stopping_ is noticed when no client
      // comes.
      if (::poll(&waiting, 1, 50) <= 0) continue;
      int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      handle(client);
      ::close(client);
    }
  }

  // Reads until `done` says the text is complete, the peer closes, or the server stops.
  template <typename Done>
  bool readUntil(int client, std::string& text, Done done) {
    char chunk[16384];
    // Asked before the first read too: text may already hold everything needed from an earlier
    // call.
    while (!done()) {
      pollfd readable{client, POLLIN, 0};
      if (stopping_) return false;
      if (::poll(&readable, 1, 50) <= 0) continue;
      ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      text.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
  }

  void handle(int client) {
    std::string text;
    // Headers can arrive in pieces, so reading goes on until the blank line. The last piece may
    // already contain part of the body, which stays in text.
    if (!readUntil(client, text, [&] { return text.find("\r\n\r\n") != std::string::npos; })) {
      return;
    }
    const auto headerEnd = text.find("\r\n\r\n");
    Recorded request;
    std::size_t lineStart = 0;
    bool first = true;
    while (lineStart < headerEnd) {
      auto lineEnd = text.find("\r\n", lineStart);
      std::string line = text.substr(lineStart, lineEnd - lineStart);
      lineStart = lineEnd + 2;
      if (first) {
        first = false;
        auto space = line.find(' ');
        request.method = line.substr(0, space);
        // Takes what lies between the first and the last space. In "GET /a?b=1 HTTP/1.1" these are
        // at 3 and 10, so 6 characters from position 4 give "/a?b=1".
        request.target = line.substr(space + 1, line.rfind(' ') - space - 1);
        continue;
      }
      auto colon = line.find(':');
      auto value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      request.headers.emplace_back(line.substr(0, colon), value);
    }
    std::size_t bodyLength = 0;
    // Without a Content-Length the body is taken as empty.
    if (auto length = request.header("Content-Length")) bodyLength = std::stoul(*length);
    const auto bodyStart = headerEnd + 4;
    // The result is not checked: if the client closes early, the body is recorded as far as it
    // came.
    readUntil(client, text, [&] { return text.size() >= bodyStart + bodyLength; });
    request.body = text.substr(bodyStart, bodyLength);

    // The answer for paths that no route was set for.
    Response response{.status = 404, .body = "not here"};
    {
      std::lock_guard lock(mutex_);
      auto path = request.target.substr(0, request.target.find('?'));
      if (auto it = routes_.find(path); it != routes_.end()) response = it->second;
      // Recorded before the answer is sent, so a client that has its answer can rely on the
      // request being in the list.
      requests_.push_back(request);
    }
    arrived_.notify_all();

    if (response.neverAnswer) {
      std::string ignored;
      // The condition is never met, so this returns only when the client closes or the server
      // stops. Until then no other connection is served.
      readUntil(client, ignored, [] { return false; });
      return;
    }
    std::string answer = "HTTP/1.1 " + std::to_string(response.status) + " Test\r\n" +
                         "Content-Type: " + response.contentType + "\r\n";
    // Without the length the client learns the end of the body from the close, which serve() does
    // as soon as this returns.
    if (response.announceLength) {
      answer += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    }
    answer += "Connection: close\r\n\r\n" + response.body;
    std::size_t sent = 0;
    while (sent < answer.size()) {
      // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that has
      // gone away into an error here instead of a SIGPIPE that would end the test process.
      ssize_t n = ::send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }

  int listenFd_ = -1;
  int port_ = 0;
  // Atomic because the destructor sets it on the test's thread while the serving thread reads it
  // without the mutex.
  std::atomic<bool> stopping_{false};
  // Guards routes_ and requests_, and is the mutex that arrived_ waits with.
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::map<std::string, Response> routes_;
  std::vector<Recorded> requests_;
  std::thread thread_;
};

}  // namespace pv::test
