#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pv::auth {

// What one client may cost a listener. A request that grows past the size, carries more header
// lines than allowed or is not complete within the read timeout is dropped without an answer;
// beyond `maxOpenConnections` half-read requests, new connections wait in the kernel's queue.
struct LoopbackLimits {
  std::size_t maxRequestBytes = 64 * 1024;
  std::size_t maxHeaderLines = 100;
  std::chrono::milliseconds readTimeout{10'000};
  std::size_t maxOpenConnections = 16;
};

// Receives the callback address (never empty), on the listener's own thread.
using CallbackHandler = std::function<void(const std::string& url)>;

// One browser sign-in listener on 127.0.0.1 at a port the system picks. Its thread answers
// every plain request with the completion page until a request carries "Full-Url"; then it
// closes its port and hands that address on. Requests are read side by side, so one client
// that stalls or trickles cannot keep the browser's from being answered.
class AuthLoopback {
 public:
  // Binds and starts the thread; nothing, with the cause, when the port cannot be had.
  static std::unique_ptr<AuthLoopback> open(CallbackHandler onCallback, LoopbackLimits limits,
                                            std::string* cause);
  // Stops the thread if it still waits.
  ~AuthLoopback();
  AuthLoopback(const AuthLoopback&) = delete;
  AuthLoopback& operator=(const AuthLoopback&) = delete;

  std::uint16_t port() const { return port_; }
  // True once the callback came and the port is closed.
  bool ended() const { return ended_; }

 private:
  AuthLoopback(int listenFd, int wakeRead, int wakeWrite, std::uint16_t port,
               CallbackHandler onCallback, LoopbackLimits limits);
  void serve();

  int listenFd_;
  int wakeRead_;
  int wakeWrite_;
  std::uint16_t port_;
  CallbackHandler onCallback_;
  LoopbackLimits limits_;
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

// Every listener of this run. Each start opens a new, independent one; a listener stays until
// its callback (or the end of the run), so an abandoned sign-in never closes a later one.
class AuthLoopbacks {
 public:
  explicit AuthLoopbacks(CallbackHandler onCallback, LoopbackLimits limits = {});

  // The new listener's port, or nothing with the cause.
  std::optional<std::uint16_t> start(std::string* cause);

 private:
  CallbackHandler onCallback_;
  LoopbackLimits limits_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<AuthLoopback>> listeners_;
};

}  // namespace pv::auth
