#include "mupdf/context.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace pv::mupdf {
namespace {

// MuPDF's own diagnostics would go to stderr for every damaged file a user opens; the errors
// that matter reach the caller as pv::Error instead.
void ignoreMessage(void* /*user*/, const char* /*message*/) {}

void quieten(fz_context* ctx) {
  fz_set_error_callback(ctx, ignoreMessage, nullptr);
  fz_set_warning_callback(ctx, ignoreMessage, nullptr);
}

// What the renderers' shared store keeps of decoded images, fonts and streams for pages drawn
// again soon (a page and its thumbnail). MuPDF's default of 256 MB fills up as a dozen manuals
// are read and stays taken for the process's life; with 12 manuals open, 32 MB instead of 64
// kept the app's own process some 40 MB smaller.
constexpr std::size_t kRenderStoreBytes = 32 << 20;

struct BaseContext {
  std::mutex locks[FZ_LOCK_MAX];
  fz_locks_context lockFunctions{};
  fz_context* ctx = nullptr;
};

void lockBase(void* user, int lock) { static_cast<BaseContext*>(user)->locks[lock].lock(); }
void unlockBase(void* user, int lock) { static_cast<BaseContext*>(user)->locks[lock].unlock(); }

// Lives as long as the process: preview work abandoned at its time limit may still be finishing
// on a detached thread while static objects are being destroyed, and it needs the store.
BaseContext* baseContext() {
  static BaseContext* const base = [] {
    auto* made = new BaseContext;
    made->lockFunctions.user = made;
    made->lockFunctions.lock = lockBase;
    made->lockFunctions.unlock = unlockBase;
    made->ctx = fz_new_context(nullptr, &made->lockFunctions, kRenderStoreBytes);
    if (made->ctx != nullptr) quieten(made->ctx);
    return made;
  }();
  return base;
}

struct ThreadContext {
  fz_context* ctx = nullptr;
  ~ThreadContext() {
    if (ctx != nullptr) fz_drop_context(ctx);
  }
};

class Watchdog {
 public:
  // Leaked for the same reason as the base context.
  static Watchdog& instance() {
    static Watchdog* const watchdog = new Watchdog;
    return *watchdog;
  }

  std::uint64_t arm(Clock::time_point deadline, std::function<void()> expire) {
    std::lock_guard lock(mutex_);
    if (!started_) {
      try {
        std::thread([this] { run(); }).detach();
      } catch (const std::system_error& e) {
        throw Error(Error::Kind::Internal, std::string("cannot start the render watchdog: ") + e.what());
      }
      started_ = true;
    }
    const std::uint64_t id = nextId_++;
    timers_.emplace(id, Timer{deadline, std::move(expire)});
    wake_.notify_one();
    return id;
  }

  void disarm(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    timers_.erase(id);
  }

 private:
  struct Timer {
    Clock::time_point deadline;
    std::function<void()> expire;
  };

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (timers_.empty()) {
        wake_.wait(lock);
        continue;
      }
      // Few renders are ever in flight at once, so a scan beats keeping a second index.
      auto next = timers_.begin();
      for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.deadline < next->second.deadline) next = it;
      }
      // A copy: while we wait, the timer may be disarmed and its entry freed.
      const Clock::time_point deadline = next->second.deadline;
      if (Clock::now() >= deadline) {
        next->second.expire();
        timers_.erase(next);
      } else {
        wake_.wait_until(lock, deadline);
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::uint64_t, Timer> timers_;
  std::uint64_t nextId_ = 1;
  bool started_ = false;
};

}  // namespace

fz_context* structureContext() {
  thread_local ThreadContext local;
  if (local.ctx == nullptr) {
    local.ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (local.ctx == nullptr) throw Error(Error::Kind::Internal, "cannot create a MuPDF context");
    quieten(local.ctx);
  }
  return local.ctx;
}

fz_context* threadContext() {
  thread_local ThreadContext local;
  if (local.ctx == nullptr) {
    fz_context* base = baseContext()->ctx;
    if (base == nullptr) throw Error(Error::Kind::Internal, "cannot create the MuPDF context");
    local.ctx = fz_clone_context(base);
    if (local.ctx == nullptr) throw Error(Error::Kind::Internal, "cannot clone the MuPDF context");
    quieten(local.ctx);
  }
  return local.ctx;
}

pdf_document* openPdfBytes(fz_context* ctx, ByteView bytes) {
  // MuPDF wants a buffer even for no bytes at all.
  static const unsigned char noBytes[1] = {0};
  fz_stream* stream = nullptr;
  pdf_document* pdf = nullptr;
  fz_var(stream);
  fz_var(pdf);
  fz_try(ctx) {
    stream = fz_open_memory(ctx, bytes.empty() ? noBytes : bytes.data(), bytes.size());
    pdf = pdf_open_document_with_stream(ctx, stream);
  }
  fz_always(ctx) { fz_drop_stream(ctx, stream); }
  fz_catch(ctx) { return nullptr; }
  return pdf;
}

std::string caughtMessage(fz_context* ctx) {
  const char* message = fz_caught_message(ctx);
  return message != nullptr && *message != '\0' ? message : "unknown MuPDF error";
}

bool caughtAbort(fz_context* ctx) { return fz_caught(ctx) == FZ_ERROR_ABORT; }

void raiseCaught(fz_context* ctx, Error::Kind kind, const std::string& doing) {
  throw Error(kind, doing + ": " + caughtMessage(ctx));
}

void requestAbort(fz_cookie& cookie) noexcept {
  std::atomic_ref<int>(cookie.abort).store(1, std::memory_order_relaxed);
}

bool abortRequested(fz_cookie& cookie) noexcept {
  return std::atomic_ref<int>(cookie.abort).load(std::memory_order_relaxed) != 0;
}

WatchdogArm::WatchdogArm(Clock::time_point deadline, std::function<void()> expire)
    : id_(Watchdog::instance().arm(deadline, std::move(expire))) {}

WatchdogArm::~WatchdogArm() { Watchdog::instance().disarm(id_); }

}  // namespace pv::mupdf
