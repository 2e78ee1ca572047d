/*
 * Plays the browser's part against the sign-in listener, over real TCP connections to 127.0.0.1.
 * The helpers connect, send raw request text and read until the listener closes, so tests compare
 * exact bytes and an empty string means the request was dropped unanswered. Addresses the listener
 * hands on arrive on its own threads and are gathered under a mutex in an object the tests then
 * wait on. That object is declared before the listeners in each test, so it is destroyed after
 * them and their threads never call into a dead one.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "auth/auth_commands.h"
#include "auth/completion_page.h"

namespace pv {
namespace {

using namespace std::chrono_literals;

// Generous: the machine running the tests may be busy; no test waits this long when it passes.
constexpr int kWaitMs = 30'000;

// Answers a connected socket that the caller must close, which readToEnd does, or -1 when the
// connection fails. One test reads errno after a failure, so nothing that may change it belongs
// between the connect and the return.
int connectTo(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// One send may take just part of the text, so the rest is sent in further rounds. MSG_NOSIGNAL
// turns a write to a closed connection into an error instead of a signal that would end the test
// program.
void sendText(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n <= 0) return;  // the listener may hang up on an oversize request mid-way
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Everything the listener sends until it closes the connection.
std::string readToEnd(int fd) {
  std::string received;
  char chunk[4096];
  for (;;) {
    pollfd readable{fd, POLLIN, 0};
    // The time limit applies to each wait, so a listener that hangs gives a recorded failure
    // instead of a test that never ends.
    if (::poll(&readable, 1, kWaitMs) <= 0) {
      ADD_FAILURE() << "the listener neither answered nor closed the connection";
      break;
    }
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    // Zero is an orderly close. An error, such as a reset by a listener that closed with bytes
    // unread, ends the reading as well, and what had arrived by then is still answered.
    if (n <= 0) break;
    received.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return received;
}

// Leaves the sending side open, so the listener has to find the end of the request from its text.
// A failed connection also answers an empty string, but records a failure so it can't pass for a
// dropped request.
std::string roundTrip(std::uint16_t port, std::string_view request) {
  const int fd = connectTo(port);
  if (fd < 0) {
    ADD_FAILURE() << "could not connect to port " << port;
    return {};
  }
  sendText(fd, request);
  return readToEnd(fd);
}

std::string httpGet(std::uint16_t port, const std::string& target, const std::string& host) {
  return roundTrip(port, "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
}

// The expected bytes come from completionAnswer itself, so tests using this check that a page was
// served for this host and port. The page's own wording is compared literally in a separate test.
std::string pageAnswer(std::uint16_t port, const std::string& host) {
  return auth::completionAnswer(host, port);
}

// Collects the callback addresses that listeners hand on, from their threads.
class Callbacks {
 public:
  // The handler holds a pointer to this object, so the object must outlive each listener given it.
  auth::CallbackHandler handler() {
    return [this](const std::string& url) {
      std::lock_guard lock(mutex_);
      urls_.push_back(url);
      arrived_.notify_all();
    };
  }
  // Hands out addresses in order of arrival, each once, and waits when none is left. An address
  // that came before the call is found at once, because the condition is checked before waiting.
  // Answers empty after kWaitMs.
  std::optional<std::string> next() {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                           [this] { return taken_ < urls_.size(); })) {
      return std::nullopt;
    }
    return urls_[taken_++];
  }
  // Includes addresses next() has already handed out, since taking one just moves taken_ forward.
  // The copy is made under the lock because a listener may still be adding.
  std::vector<std::string> all() {
    std::lock_guard lock(mutex_);
    return urls_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> urls_;
  std::size_t taken_ = 0;
};

// Uses EXPECT because googletest's ASSERT macros need a function that returns nothing. On failure
// the port is 0.
std::uint16_t openListener(auth::AuthLoopbacks& listeners) {
  std::string cause;
  auto port = listeners.start(&cause);
  EXPECT_TRUE(port) << cause;
  return port.value_or(0);
}

TEST(AuthLoopback, EachStartOpensAnotherListenerAndBothServe) {
  Callbacks callbacks;
  auth::AuthLoopbacks listeners(callbacks.handler());
  CommandSet set;
  auth::addAuthLoopbackCommand(set, listeners);
  const Reply first = callNow(set, "start_auth_loopback", {});
  const Reply second = callNow(set, "start_auth_loopback", {});
  ASSERT_EQ(first.kind, Reply::Kind::Json) << first.message;
  ASSERT_EQ(second.kind, Reply::Kind::Json) << second.message;
  ASSERT_TRUE(first.value.is_number_unsigned());
  const auto a = first.value.get<std::uint16_t>();
  const auto b = second.value.get<std::uint16_t>();
  // Both listeners are open at this point, so they can't share a port.
  EXPECT_NE(a, b);
  EXPECT_EQ(httpGet(a, "/?code=1", "127.0.0.1"), pageAnswer(a, "127.0.0.1"));
  EXPECT_EQ(httpGet(b, "/?code=2", "127.0.0.1"), pageAnswer(b, "127.0.0.1"));

  // The second one calling back leaves the first one waiting.
  roundTrip(b, "GET /cb HTTP/1.1\r\nHost: 127.0.0.1\r\nFull-Url: http://127.0.0.1/?b\r\n\r\n");
  EXPECT_EQ(callbacks.next(), "http://127.0.0.1/?b");
  EXPECT_EQ(httpGet(a, "/", "127.0.0.1"), pageAnswer(a, "127.0.0.1"));
}

TEST(AuthLoopback, AnswersThePageWithAScriptThatCallsBackOnTheHostTheBrowserUsed) {
  Callbacks callbacks;
  auth::AuthLoopbacks listeners(callbacks.handler());
  const auto port = openListener(listeners);
  const std::string p = std::to_string(port);
  struct Case {
    std::string request;
    std::string callbackOrigin;
  };
  const Case cases[] = {
      {"GET /?code=x HTTP/1.1\r\nHost: localhost:" + p + "\r\n\r\n", "http://localhost:" + p},
      {"GET /?code=x HTTP/1.1\r\nHost: 127.0.0.1:" + p + "\r\n\r\n", "http://127.0.0.1:" + p},
      // No Host header at all (HTTP/1.0), and bare LF line ends.
      {"GET / HTTP/1.0\n\n", "http://127.0.0.1:" + p},
      // A request for the callback path without the header is a plain request.
      {"GET /cb HTTP/1.1\r\nHost: localhost\r\n\r\n", "http://localhost:" + p},
      // A request with a body is read whole before it is answered.
      {"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nabcde",
       "http://127.0.0.1:" + p},
  };
  for (const auto& c : cases) {
    const std::string answer = roundTrip(port, c.request);
    const auto headerEnd = answer.find("\r\n\r\n");
    ASSERT_NE(headerEnd, std::string::npos) << c.request;
    const std::string body = answer.substr(headerEnd + 4);
    // The whole head is compared, so any further header fails, and the announced length must equal
    // the bytes that really arrived.
    EXPECT_EQ(answer.substr(0, headerEnd + 4),
              "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n");
    // The page has to send its own address back because a browser keeps the part after "#" to
    // itself and never sends it in a request line.
    EXPECT_NE(body.find("<head><script>fetch(\"" + c.callbackOrigin +
                        "/cb\",{headers:{\"Full-Url\":window.location.href}})</script>"),
              std::string::npos)
        << c.request;
    EXPECT_NE(body.find("<title>Signed in — Parvelo</title>"), std::string::npos);
    EXPECT_NE(body.find("You're signed in"), std::string::npos);
    EXPECT_NE(body.find("Authentication complete. This tab will close itself."),
              std::string::npos);
  }
  EXPECT_TRUE(callbacks.all().empty());
}

TEST(AuthLoopback, HandsOnTheWholeCallbackAddressThenClosesItsPort) {
  // Fragments, percent escapes and raw UTF-8 bytes must come out exactly as sent, neither decoded
  // nor re-encoded.
  const std::string addresses[] = {
      "http://127.0.0.1:5000/done?code=abc&state=s%2B1#access=frag&x=1",
      "http://localhost:5000/?code=%C3%A9t%C3%A9&state=\xC3\xA9t\xC3\xA9",
  };
  for (const auto& address : addresses) {
    // A callback ends its listener, so each address needs a fresh one.
    Callbacks callbacks;
    auth::AuthLoopbacks listeners(callbacks.handler());
    const auto port = openListener(listeners);
    EXPECT_EQ(httpGet(port, "/", "127.0.0.1"), pageAnswer(port, "127.0.0.1"));
    // The callback itself is not answered: the listener is done.
    EXPECT_EQ(roundTrip(port, "GET /cb HTTP/1.1\r\nHost: 127.0.0.1\r\nFull-Url: " + address +
                                 "\r\n\r\n"),
              "");
    EXPECT_EQ(callbacks.next(), address);
    // Cleared so that an older error can't pass for the refusal. There is no wait before
    // connecting, so the port must already be closed once the address has been handed on and the
    // connection has ended.
    errno = 0;
    EXPECT_EQ(connectTo(port), -1);
    EXPECT_EQ(errno, ECONNREFUSED);
  }
}

TEST(AuthLoopback, AnEmptyCallbackAddressClosesTheListenerWithoutAnEvent) {
  Callbacks callbacks;
  {
    std::string cause;
    // Opens one listener directly, because the test needs its ended() state and the moment of its
    // destruction.
    auto listener = auth::AuthLoopback::open(callbacks.handler(), {}, &cause);
    ASSERT_TRUE(listener) << cause;
    roundTrip(listener->port(), "GET /cb HTTP/1.1\r\nHost: 127.0.0.1\r\nFull-Url: \r\n\r\n");
    // Looks every 10 ms for at most 3000 rounds, about 30 seconds, and stops as soon as the
    // listener has ended.
    for (int i = 0; i < kWaitMs / 10 && !listener->ended(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(listener->ended());
    EXPECT_EQ(connectTo(listener->port()), -1);
  }  // joins the listener's thread: any event would have been sent by now
  EXPECT_TRUE(callbacks.all().empty());
}

TEST(AuthLoopback, DropsBadPartialAndOversizeRequestsAndKeepsWaiting) {
  Callbacks callbacks;
  auth::LoopbackLimits limits;
  // Both limits are low so that small requests can break them one at a time: the 8192-byte filler
  // exceeds the size limit, while the 30 header lines come to under 300 bytes and exceed just the
  // line limit.
  limits.maxRequestBytes = 4096;
  limits.maxHeaderLines = 20;
  auth::AuthLoopbacks listeners(callbacks.handler(), limits);
  const auto port = openListener(listeners);
  std::string manyHeaders = "GET / HTTP/1.1\r\n";
  for (int i = 0; i < 30; ++i) manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
  const std::string requests[] = {
      "hello\r\n\r\n",
      "GET /\r\n\r\n",
      "GET / SPDY/3\r\n\r\n",
      // cut short: the client ends its stream before the blank line, or before the body's end
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n",
      "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc",
      "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
      "POST / HTTP/1.1\r\nContent-Length: 99999\r\n\r\n",
      "GET / HTTP/1.1\r\nX-Fill: " + std::string(8192, 'a') + "\r\n\r\n",
      "GET / HTTP/1.1\r\nX-Fill: " + std::string(8192, 'a'),
      manyHeaders + "\r\n",
  };
  for (const auto& request : requests) {
    // Each request gets its own connection, whose sending side is shut after the text. A request
    // cut short is then seen as ended at once, instead of waiting for the read time limit.
    const int fd = connectTo(port);
    ASSERT_GE(fd, 0);
    sendText(fd, request);
    ::shutdown(fd, SHUT_WR);
    EXPECT_EQ(readToEnd(fd), "") << request.substr(0, 60);
  }
  EXPECT_EQ(httpGet(port, "/", "127.0.0.1"), pageAnswer(port, "127.0.0.1"));
  EXPECT_TRUE(callbacks.all().empty());
}

TEST(AuthLoopback, AStalledClientDoesNotHoldUpTheNextOne) {
  Callbacks callbacks;
  auth::LoopbackLimits limits;
  // With so long a limit, the next client can't be served merely because the stalled ones timed
  // out.
  limits.readTimeout = std::chrono::minutes(5);  // far longer than the test may wait
  auth::AuthLoopbacks listeners(callbacks.handler(), limits);
  const auto port = openListener(listeners);
  const int silent = connectTo(port);
  const int trickling = connectTo(port);
  ASSERT_GE(silent, 0);
  ASSERT_GE(trickling, 0);
  // Stops in the middle of a header name, so one client has sent nothing and the other an
  // unfinished request.
  sendText(trickling, "GET / HTTP/1.1\r\nHo");
  EXPECT_EQ(httpGet(port, "/", "localhost"), pageAnswer(port, "localhost"));
  roundTrip(port, "GET /cb HTTP/1.1\r\nFull-Url: http://localhost/?code=1\r\n\r\n");
  EXPECT_EQ(callbacks.next(), "http://localhost/?code=1");
  // Ending closes the connections still waiting, unanswered.
  EXPECT_EQ(readToEnd(silent), "");
  EXPECT_EQ(readToEnd(trickling), "");
}

TEST(AuthLoopback, DropsAClientThatDoesNotFinishItsRequestInTime) {
  Callbacks callbacks;
  auth::LoopbackLimits limits;
  limits.readTimeout = 200ms;
  auth::AuthLoopbacks listeners(callbacks.handler(), limits);
  const auto port = openListener(listeners);
  const int fd = connectTo(port);
  ASSERT_GE(fd, 0);
  // The connection stays open on this side, so the 200 ms limit is what ends it. readToEnd waits
  // far longer than that, and the listener must still serve afterwards.
  sendText(fd, "GET / HTTP/1.1\r\n");
  EXPECT_EQ(readToEnd(fd), "");
  EXPECT_EQ(httpGet(port, "/", "127.0.0.1"), pageAnswer(port, "127.0.0.1"));
}

}  // namespace
}  // namespace pv
