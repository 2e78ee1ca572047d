#pragma once

// Our only doorway to MuPDF: per-thread contexts, owning handles and error conversion.
//
// MuPDF reports errors with setjmp/longjmp. Code inside fz_try/fz_catch therefore stays plain C
// (no object with a destructor may be jumped over); callers test the result afterwards and turn
// the error into a pv::Error with raiseCaught().

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pv/bytes.h"
#include "pv/error.h"

namespace pv::mupdf {

// The calling thread's context: a clone of one process-wide base context, so every thread shares
// the resource store, glyph cache and locks. Made on first use, dropped when the thread ends.
// Raises Error::Kind::Internal when MuPDF cannot allocate it.
fz_context* threadContext();

// The calling thread's context for reading and writing PDF structure: a context of its own,
// without locks, so the hundreds of thousands of reference counts a page copy changes cost no
// lock each. Whatever is made with it must stay on this thread and never meet the renderer's
// objects. Raises Error::Kind::Internal when MuPDF cannot allocate it.
fz_context* structureContext();

// Drops with the calling thread's context; any clone of the base context may drop any object.
template <typename T, void (*Drop)(fz_context*, T*)>
struct Dropper {
  void operator()(T* handle) const noexcept {
    if (handle == nullptr) return;
    try {
      Drop(threadContext(), handle);
    } catch (const Error&) {
      // No context could be made for this thread: leaking beats crashing in a destructor.
    }
  }
};

template <typename T, void (*Drop)(fz_context*, T*)>
using Handle = std::unique_ptr<T, Dropper<T, Drop>>;

using PageHandle = Handle<fz_page, fz_drop_page>;
using DisplayListHandle = Handle<fz_display_list, fz_drop_display_list>;
using PixmapHandle = Handle<fz_pixmap, fz_drop_pixmap>;
using StextPageHandle = Handle<fz_stext_page, fz_drop_stext_page>;

// Opens `bytes` as a PDF in place (they must outlive the document unchanged); null when MuPDF
// raised, with the error left on `ctx` for raiseCaught.
pdf_document* openPdfBytes(fz_context* ctx, ByteView bytes);

// The message of the MuPDF error last caught on `ctx`.
std::string caughtMessage(fz_context* ctx);

// Whether the error last caught on `ctx` was MuPDF giving up because a cookie asked it to.
bool caughtAbort(fz_context* ctx);

// Raises the error last caught on `ctx` as `kind`, prefixed with what we were doing.
[[noreturn]] void raiseCaught(fz_context* ctx, Error::Kind kind, const std::string& doing);

// Sets a cookie's abort flag from another thread. MuPDF polls the flag without locking; the
// atomic store at least keeps our side of that exchange well defined.
void requestAbort(fz_cookie& cookie) noexcept;
bool abortRequested(fz_cookie& cookie) noexcept;

using Clock = std::chrono::steady_clock;

// Calls `expire` once `deadline` passes, unless the arm is destroyed first. A single timer thread
// serves every arm in the process, because MuPDF has no deadline of its own: a render can only be
// stopped by someone else raising its cookie's abort flag. `expire` runs on the timer thread under
// its lock, so it must be short and must not arm or disarm anything.
class WatchdogArm {
 public:
  WatchdogArm(Clock::time_point deadline, std::function<void()> expire);
  ~WatchdogArm();  // once it returns, `expire` is not running and never will
  WatchdogArm(const WatchdogArm&) = delete;
  WatchdogArm& operator=(const WatchdogArm&) = delete;

 private:
  std::uint64_t id_;
};

}  // namespace pv::mupdf
