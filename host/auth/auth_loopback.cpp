#include "auth/auth_loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <glib.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "auth/completion_page.h"
#include "common/log.h"

namespace pv::auth {
namespace {

using Clock = std::chrono::steady_clock;

// How long sending the page to one client may take before that client is given up.
constexpr int kSendTimeoutSeconds = 2;

// The deadline is set once at accept and arriving bytes do not extend it, so a trickling client
// still runs out of time. There is no destructor: serve() must close fd on each path that drops a
// connection.
struct Connection {
  int fd;
  std::string data;
  Clock::time_point deadline;
};

enum class Progress { NeedMore, Bad, Complete };

// An absent Full-Url differs from an empty one: serve() answers the first with the page, while the
// second ends the listener without calling the handler.
struct ParsedRequest {
  std::string host;
  std::optional<std::string> fullUrl;
};

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Where the request head ends: the index just after its blank line, and the head's length
// without that line (what the parser wants). Lines may end in CR LF or a bare LF.
std::optional<std::pair<std::size_t, std::size_t>> headEnd(const std::string& data) {
  const auto crlf = data.find("\r\n\r\n");
  const auto lf = data.find("\n\n");
  if (crlf == std::string::npos && lf == std::string::npos) return std::nullopt;
  // The earlier blank line wins. For "GET / HTTP/1.1" followed by CR LF CR LF, crlf is 14, so the
  // body starts at 18 and the head is 16 bytes long, its last line ending included.
  if (lf == std::string::npos || (crlf != std::string::npos && crlf < lf)) {
    return std::pair{crlf + 4, crlf + 2};
  }
  return std::pair{lf + 2, lf + 1};
}

// Keeps no state between calls: it parses the collected bytes from the start each time, and fills
// in the request only when it returns Complete.
Progress parseRequest(const std::string& data, const LoopbackLimits& limits,
                      ParsedRequest& request) {
  const auto end = headEnd(data);
  if (!end) return data.size() > limits.maxRequestBytes ? Progress::Bad : Progress::NeedMore;
  const auto [bodyStart, headLength] = *end;
  // Also keeps the subtraction in the body length check below from wrapping around, as both sides
  // are unsigned.
  if (bodyStart > limits.maxRequestBytes) return Progress::Bad;
  const std::string_view head(data.data(), headLength);
  // The extra one is the request line: with a limit of 100 header lines, 101 line ends pass and
  // 102 do not.
  if (static_cast<std::size_t>(std::count(head.begin(), head.end(), '\n')) >
      limits.maxHeaderLines + 1) {
    return Progress::Bad;
  }

  g_autoptr(SoupMessageHeaders) headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_REQUEST);
  g_autofree char* method = nullptr;
  g_autofree char* path = nullptr;
  SoupHTTPVersion version;
  if (soup_headers_parse_request(head.data(), static_cast<int>(head.size()), headers, &method,
                                 &path, &version) != SOUP_STATUS_OK) {
    return Progress::Bad;
  }
  // A body is read to its end before answering, so the answer is not cut off by a reset; a
  // chunked one is not something a browser sends here.
  goffset bodyLength = 0;
  switch (soup_message_headers_get_encoding(headers)) {
    case SOUP_ENCODING_NONE: break;
    case SOUP_ENCODING_CONTENT_LENGTH:
      bodyLength = soup_message_headers_get_content_length(headers);
      break;
    default: return Progress::Bad;
  }
  // Head and body share one limit: with 65536 bytes allowed and a body starting at 500, a body of
  // up to 65036 is accepted.
  if (bodyLength < 0 ||
      static_cast<std::size_t>(bodyLength) > limits.maxRequestBytes - bodyStart) {
    return Progress::Bad;
  }
  if (data.size() < bodyStart + static_cast<std::size_t>(bodyLength)) return Progress::NeedMore;

  if (const char* host = soup_message_headers_get_one(headers, "Host")) request.host = host;
  if (const char* url = soup_message_headers_get_one(headers, "Full-Url")) {
    g_autofree char* valid = g_utf8_make_valid(url, -1);
    request.fullUrl = valid;
  }
  return Progress::Complete;
}

bool sendAll(int fd, std::string_view data) {
  // Blocking from here, with a time limit: the page is small, so this rarely waits at all.
  const int flags = ::fcntl(fd, F_GETFL);
  timeval limit{kSendTimeoutSeconds, 0};
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) {
    return false;
  }
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would by
    // default end the whole process. A send that times out also returns -1 and ends the loop.
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads what has arrived. False when the client closed, failed or sent too much.
bool readAvailable(Connection& connection, const LoopbackLimits& limits) {
  char chunk[8192];
  for (;;) {
    const ssize_t n = ::recv(connection.fd, chunk, sizeof chunk, 0);
    if (n > 0) {
      connection.data.append(chunk, static_cast<std::size_t>(n));
      // Bounds the memory one client can take to the limit plus one chunk. Past the limit
      // parseRequest() can only return Bad or Complete, so such a connection is not read again.
      if (connection.data.size() > limits.maxRequestBytes) return true;  // judged by the parser
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;  // closed before the request was whole, or failed
  }
}

}  // namespace

std::unique_ptr<AuthLoopback> AuthLoopback::open(CallbackHandler onCallback,
                                                 LoopbackLimits limits, std::string* cause) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    *cause = errnoText("socket");
    return nullptr;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port; getsockname() below reads the choice back into the
  // same structure.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  int wake[2] = {-1, -1};
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    *cause = errnoText("bind to 127.0.0.1");
  } else if (::listen(fd, 16) != 0) {
    *cause = errnoText("listen");
  } else if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
             address.sin_port == 0) {
    *cause = errnoText("reading back the listener's port");
  } else if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    *cause = errnoText("pipe");
  } else {
    std::unique_ptr<AuthLoopback> listener(new AuthLoopback(
        fd, wake[0], wake[1], ntohs(address.sin_port), std::move(onCallback), limits));
    // Started only once the object is fully built. The raw pointer stays valid when the unique_ptr
    // is moved to the caller, and the destructor joins the thread before the members go away.
    listener->thread_ = std::thread([raw = listener.get()] { raw->serve(); });
    return listener;
  }
  ::close(fd);
  return nullptr;
}

AuthLoopback::AuthLoopback(int listenFd, int wakeRead, int wakeWrite, std::uint16_t port,
                           CallbackHandler onCallback, LoopbackLimits limits)
    : listenFd_(listenFd),
      wakeRead_(wakeRead),
      wakeWrite_(wakeWrite),
      port_(port),
      onCallback_(std::move(onCallback)),
      limits_(limits) {}

// The byte in the pipe wakes poll(). The join comes before the pipe is closed because serve()
// still watches its read end, and it also waits for a handler that is running. It must therefore
// not run on the listener's own thread, which cannot join itself.
AuthLoopback::~AuthLoopback() {
  const char stop = 1;
  [[maybe_unused]] auto written = ::write(wakeWrite_, &stop, 1);
  if (thread_.joinable()) thread_.join();
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

void AuthLoopback::serve() {
  std::vector<Connection> connections;
  std::optional<std::string> callback;
  bool stopped = false;

  while (!stopped && !callback) {
    std::vector<pollfd> watched{{wakeRead_, POLLIN, 0}};
    // At the limit the listening socket is left out of the poll; a client waiting in its queue
    // would otherwise make poll() return at once, over and over.
    const bool accepting = connections.size() < limits_.maxOpenConnections;
    if (accepting) watched.push_back({listenFd_, POLLIN, 0});
    auto nearest = Clock::time_point::max();
    for (const auto& connection : connections) {
      watched.push_back({connection.fd, POLLIN, 0});
      nearest = std::min(nearest, connection.deadline);
    }
    int timeout = -1;
    if (nearest != Clock::time_point::max()) {
      // Rounded up, since 0.4 ms cut down to 0 would spin until the deadline. A deadline already
      // past is clamped to 0, because a negative timeout would wait without end.
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(nearest - Clock::now()).count();
      timeout = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
    }
    // After EINTR the revents are still zero, so the pass goes on and merely checks the deadlines.
    if (::poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR) {
      log::warning("sign-in listener", errnoText("poll"));
      break;
    }
    if (watched[0].revents) {
      stopped = true;
      break;
    }

    // Requests that became whole are served in the order their connections were accepted.
    const std::size_t first = accepting ? 2 : 1;
    std::vector<Connection> waiting;
    for (std::size_t i = 0; i < connections.size(); ++i) {
      auto& connection = connections[i];
      // A client may stop sending once its request is whole; only a request cut short by the
      // end of its stream is dropped.
      const bool open = !watched[first + i].revents || readAvailable(connection, limits_);
      bool keep = false;
      ParsedRequest request;
      switch (parseRequest(connection.data, limits_, request)) {
        case Progress::NeedMore: keep = open && Clock::now() < connection.deadline; break;
        case Progress::Bad: break;
        case Progress::Complete:
          if (request.fullUrl) {
            callback = std::move(request.fullUrl);
          } else if (!sendAll(connection.fd, completionAnswer(request.host, port_))) {
            log::warning("sign-in listener", "could not send the page to a client");
          }
          break;
      }
      // Each connection is either moved to waiting or closed here, so no descriptor is lost or
      // closed twice.
      if (keep && !callback) {
        waiting.push_back(std::move(connection));
      } else {
        ::close(connection.fd);
      }
      if (callback) {
        // The connections after this one have not been looked at and would be lost when waiting
        // replaces the list; those already in waiting are closed after the loop.
        for (std::size_t j = i + 1; j < connections.size(); ++j) ::close(connections[j].fd);
        break;
      }
    }
    connections = std::move(waiting);
    if (callback) break;

    // Comes after the connections are served because new ones have no entry in this round's poll
    // list; they are first read in the next round.
    if (accepting && (watched[1].revents & POLLIN)) {
      for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) break;
        connections.push_back({fd, {}, Clock::now() + limits_.readTimeout});
        if (connections.size() >= limits_.maxOpenConnections) break;
      }
    }
  }

  for (const auto& connection : connections) ::close(connection.fd);
  ::close(listenFd_);
  if (!callback) return;
  // Set before the handler runs, so a start() on another thread may already drop this listener;
  // its destructor then waits for the handler to return.
  ended_ = true;
  if (!callback->empty()) onCallback_(*callback);
}

AuthLoopbacks::AuthLoopbacks(CallbackHandler onCallback, LoopbackLimits limits)
    : onCallback_(std::move(onCallback)), limits_(limits) {}

// The mutex is held throughout, so concurrent starts take turns changing the list. A listener that
// fails to open is not added.
std::optional<std::uint16_t> AuthLoopbacks::start(std::string* cause) {
  std::lock_guard lock(mutex_);
  // Listeners that have had their callback are done; their threads have ended or are ending.
  std::erase_if(listeners_, [](const auto& listener) { return listener->ended(); });
  auto listener = AuthLoopback::open(onCallback_, limits_, cause);
  if (!listener) return std::nullopt;
  const auto port = listener->port();
  listeners_.push_back(std::move(listener));
  return port;
}

}  // namespace pv::auth
