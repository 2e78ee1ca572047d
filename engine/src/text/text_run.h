#pragma once

#include <atomic>
#include <chrono>
#include <optional>

#include "mupdf/context.h"
#include "pv/error.h"
#include "pv/text.h"

namespace pv::text {

// One extraction's stop signals: its deadline and its caller's cancel, both raising the cookie
// that MuPDF polls while it interprets a page.
class TextRun {
 public:
  explicit TextRun(const TextOptions& options) : cancel_(options.cancel) {
    if (options.timeLimitMs > 0) {
      watchdog_.emplace(mupdf::Clock::now() + std::chrono::milliseconds(options.timeLimitMs),
                        [this] { mupdf::requestAbort(cookie_); });
    }
    if (cancel_ != nullptr) {
      cancel_->watch([this] {
        cancelled_ = true;
        mupdf::requestAbort(cookie_);
      });
    }
  }
  ~TextRun() {
    if (cancel_ != nullptr) cancel_->watch({});
  }
  TextRun(const TextRun&) = delete;
  TextRun& operator=(const TextRun&) = delete;

  fz_cookie* cookie() { return &cookie_; }

  // Raises Cancelled or Timeout once either has come. MuPDF gives up on a page without always
  // raising, so what it read after an abort is never taken for the page's text.
  void check() {
    if (!mupdf::abortRequested(cookie_)) return;
    if (cancelled_) throw Error(Error::Kind::Cancelled, "text extraction cancelled");
    throw Error(Error::Kind::Timeout, "text extraction timed out");
  }

 private:
  fz_cookie cookie_{};
  std::atomic<bool> cancelled_{false};  // an abort without it is the deadline's
  TextCancel* cancel_;
  std::optional<mupdf::WatchdogArm> watchdog_;  // last: disarmed before the flags go
};

}  // namespace pv::text
