/*
 * Renders pages and reads links, outlines, labels and text from one shared PDF document. Each
 * operation creates a Job, registers it so cancelAll() can reach it, and takes a DocumentTurn for
 * as long as it touches the document. Drawing has two stages: the page is recorded into a display
 * list during the turn, then rasterised after the turn ends so other jobs can proceed.
 * Cancellation and timeouts both work through the job's cookie, and its flags tell which exception
 * to raise.
 */
#include "render/mupdf_renderer.h"

#include "pv/stop.h"
#include "pv/text.h"
#include "render/navigation.h"
#include "text/page_text.h"

#include <chrono>
#include <cmath>

namespace pv::render {
namespace {

using mupdf::Clock;

// How often a render waiting for the document checks whether it was aborted meanwhile.
constexpr auto kTurnPoll = std::chrono::milliseconds(10);

// Loads the page and records it into a display list, so that drawing it can happen without
// holding the document. Returns null when MuPDF raised.
fz_display_list* recordPage(fz_context* ctx, fz_document* doc, int index, fz_cookie* cookie) {
  fz_page* page = nullptr;
  fz_device* device = nullptr;
  fz_display_list* list = nullptr;
  fz_var(page);
  fz_var(device);
  fz_var(list);
  fz_try(ctx) {
    page = fz_load_page(ctx, doc, index);
    list = fz_new_display_list(ctx, fz_bound_page(ctx, page));
    device = fz_new_list_device(ctx, list);
    fz_run_page(ctx, page, device, fz_identity, cookie);
    // Closing completes the recording and may itself raise, so it belongs inside the try; dropping
    // the device in fz_always only releases it.
    fz_close_device(ctx, device);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, device);
    fz_drop_page(ctx, page);
  }
  fz_catch(ctx) {
    fz_drop_display_list(ctx, list);
    // The error stays in `ctx`, where the caller examines it to tell an abort from an unreadable
    // page.
    return nullptr;
  }
  return list;
}

// Draws a display list over white into a new RGB bitmap. Returns null when MuPDF raised.
fz_pixmap* drawList(fz_context* ctx, fz_display_list* list, fz_matrix ctm, int width, int height,
                    fz_cookie* cookie) {
  fz_pixmap* pixmap = nullptr;
  fz_device* device = nullptr;
  fz_var(pixmap);
  fz_var(device);
  fz_try(ctx) {
    pixmap = fz_new_pixmap(ctx, fz_device_rgb(ctx), width, height, nullptr, 0);
    // The pixmap has no alpha channel, so filling it with 255 makes the paper opaque white.
    fz_clear_pixmap_with_value(ctx, pixmap, 255);
    device = fz_new_draw_device(ctx, fz_identity, pixmap);
    fz_run_display_list(ctx, list, device, ctm,
                        fz_make_rect(0, 0, static_cast<float>(width), static_cast<float>(height)),
                        cookie);
    fz_close_device(ctx, device);
  }
  fz_always(ctx) { fz_drop_device(ctx, device); }
  fz_catch(ctx) {
    fz_drop_pixmap(ctx, pixmap);
    return nullptr;
  }
  return pixmap;
}

// Indices count from 0 but messages count from 1: index 0 is "page 1".
std::string pageName(int pageIndex) { return "page " + std::to_string(pageIndex + 1); }

}  // namespace

// Makes a job visible to cancelAll() for as long as it runs.
class MupdfRenderer::JobRegistration {
 public:
  // The check and the insert share one lock with cancelAll(), so a job starting at that moment is
  // either refused here or found in jobs_ and cancelled. Throwing leaves nothing to undo, as the
  // job is not inserted yet.
  JobRegistration(MupdfRenderer& renderer, Job& job) : renderer_(renderer), job_(job) {
    std::lock_guard lock(renderer_.jobsMutex_);
    if (renderer_.cancelled_) throw Error(Error::Kind::Cancelled, "the renderer was cancelled");
    renderer_.jobs_.insert(&job_);
  }
  // Taking the mutex makes this wait for a running cancelAll(), so the Job is not destroyed while
  // that still uses its pointer.
  ~JobRegistration() {
    std::lock_guard lock(renderer_.jobsMutex_);
    renderer_.jobs_.erase(&job_);
  }
  JobRegistration(const JobRegistration&) = delete;
  JobRegistration& operator=(const JobRegistration&) = delete;

 private:
  MupdfRenderer& renderer_;
  Job& job_;
};

// Exclusive use of the document for one job, waited for as long as the job is not aborted.
class MupdfRenderer::DocumentTurn {
 public:
  DocumentTurn(MupdfRenderer& renderer, Job& job) : renderer_(renderer) {
    std::unique_lock lock(renderer_.turnMutex_);
    while (renderer_.docBusy_) {
      // An abort sets the cookie but does not signal turnFree_, so the wait wakes every kTurnPoll
      // to look. If raiseStopped throws, docBusy_ has not been claimed and stays with its current
      // holder.
      renderer_.turnFree_.wait_for(lock, kTurnPoll);
      if (mupdf::abortRequested(job.cookie)) raiseStopped(job);
    }
    renderer_.docBusy_ = true;
  }
  ~DocumentTurn() {
    {
      // The inner scope releases the mutex before notifying, so the woken thread can take it at
      // once. One notification is enough because one turn became free.
      std::lock_guard lock(renderer_.turnMutex_);
      renderer_.docBusy_ = false;
    }
    renderer_.turnFree_.notify_one();
  }
  DocumentTurn(const DocumentTurn&) = delete;
  DocumentTurn& operator=(const DocumentTurn&) = delete;

 private:
  MupdfRenderer& renderer_;
};

// keepAlive_ shares ownership of the PDF bytes for as long as this renderer, and the document
// opened on them, exists.
MupdfRenderer::MupdfRenderer(SharedBytes keepAlive, std::unique_ptr<mupdf::PdfDocument> doc)
    : keepAlive_(std::move(keepAlive)), doc_(std::move(doc)) {}

// Opens the document and works out each page's size at `baseWidth` up front, without drawing
// anything.
std::unique_ptr<MupdfRenderer> MupdfRenderer::open(SharedBytes keepAlive, ByteView bytes,
                                                   int baseWidth,
                                                   const std::optional<std::string>& password) {
  if (baseWidth <= 0 || baseWidth > kMaxSide) {
    throw Error(Error::Kind::InvalidArgument, "base width out of range");
  }
  auto doc = mupdf::PdfDocument::open(bytes, password);
  std::unique_ptr<MupdfRenderer> renderer(new MupdfRenderer(std::move(keepAlive), std::move(doc)));
  const int count = renderer->pageCount();
  renderer->meta_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const fz_rect& bounds = renderer->pageBounds(i);
    PageMetrics metrics;
    metrics.wPt = mupdf::rectWidth(bounds);
    metrics.hPt = mupdf::rectHeight(bounds);
    // For a 612 by 792 point page at base width 800 the scale is about 1.307, giving a height of
    // about 1035.3 before pixelsCovering. A page without a usable size keeps its default pixel
    // size but is still added, so positions in meta_ match page indices.
    if (metrics.wPt > 0 && std::isfinite(metrics.wPt) && std::isfinite(metrics.hPt)) {
      const double scale = baseWidth / metrics.wPt;
      metrics.wPx = mupdf::pixelsCovering(metrics.wPt * scale);
      metrics.hPx = mupdf::pixelsCovering(metrics.hPt * scale);
    }
    renderer->meta_.push_back(metrics);
  }
  return renderer;
}

// The flag is set before the abort is requested, so whoever notices the abort can already see the
// reason for it.
void MupdfRenderer::cancel(Job& job) noexcept {
  job.cancelled = true;
  mupdf::requestAbort(job.cookie);
}

// Turns an abort into an exception. When a job was both cancelled and timed out, cancellation
// wins.
void MupdfRenderer::raiseStopped(const Job& job) {
  if (job.cancelled) throw Error(Error::Kind::Cancelled, "pdf render cancelled");
  if (job.timedOut) throw Error(Error::Kind::Timeout, "pdf render timed out");
  throw Error(Error::Kind::Internal, "pdf render aborted for no known reason");
}

const fz_rect& MupdfRenderer::checkedBounds(int pageIndex) const {
  if (pageIndex < 0 || pageIndex >= pageCount()) {
    throw Error(Error::Kind::InvalidArgument,
                pageName(pageIndex) + " is outside the document's " + std::to_string(pageCount()) +
                    " pages");
  }
  return pageBounds(pageIndex);
}

// Draws a page scaled to `width` pixels across, with the height following from the page's
// proportions.
Raster MupdfRenderer::draw(int pageIndex, int width, std::optional<int> timeLimitMs) {
  if (width <= 0 || width > kMaxSide) {
    throw Error(Error::Kind::InvalidArgument, "render width out of range");
  }
  const fz_rect bounds = checkedBounds(pageIndex);
  const double pageWidth = mupdf::rectWidth(bounds);
  const double pageHeight = mupdf::rectHeight(bounds);
  // Written as a negated condition so that NaN, which fails every comparison, is rejected too.
  if (!(pageWidth > 0 && pageHeight > 0 && std::isfinite(pageWidth) &&
        std::isfinite(pageHeight))) {
    throw Error(Error::Kind::Parse, pageName(pageIndex) + " has no drawable size");
  }
  const double scale = width / pageWidth;
  return drawAtScale(pageIndex, scale, mupdf::pixelsCovering(pageWidth * scale),
                     mupdf::pixelsCovering(pageHeight * scale), timeLimitMs);
}

// Draws at a given scale into a bitmap of a given size. Both sides and the total pixel count are
// limited before any memory is taken, and the product is computed in long long so it cannot
// overflow int.
Raster MupdfRenderer::drawAtScale(int pageIndex, double scale, int pixelWidth, int pixelHeight,
                                  std::optional<int> timeLimitMs) {
  const fz_rect bounds = checkedBounds(pageIndex);
  if (pixelWidth <= 0 || pixelWidth > kMaxSide || pixelHeight <= 0 || pixelHeight > kMaxSide ||
      static_cast<long long>(pixelWidth) * pixelHeight > kMaxPixels ||
      !(scale > 0 && std::isfinite(scale))) {
    throw Error(Error::Kind::InvalidArgument,
                pageName(pageIndex) + " is too tall to draw at this width");
  }

  // `job` must be declared first: the registration, the stop watch and the watchdog all refer to
  // it and are destroyed before it in reverse order.
  Job job;
  JobRegistration registration(*this, job);
  const StopWatch stop([&job] { cancel(job); });
  std::optional<mupdf::WatchdogArm> watchdog;
  if (timeLimitMs) {
    // No limit means the drawing may take as long as it needs, whereas a limit of zero or less
    // means the time is already used up.
    if (*timeLimitMs <= 0) throw Error(Error::Kind::Timeout, "pdf render timed out");
    watchdog.emplace(Clock::now() + std::chrono::milliseconds(*timeLimitMs), [&job] {
      job.timedOut = true;
      mupdf::requestAbort(job.cookie);
    });
  }

  fz_context* ctx = mupdf::threadContext();
  // Declared outside the block below so that the recorded page outlives the document turn.
  mupdf::DisplayListHandle list;
  {
    const DocumentTurn turn(*this, job);
    list.reset(recordPage(ctx, doc_->get(), pageIndex, &job.cookie));
    if (!list) {
      // An abort can also surface as a MuPDF error, so it is ruled out before the page is reported
      // as unreadable.
      if (mupdf::caughtAbort(ctx) || mupdf::abortRequested(job.cookie)) raiseStopped(job);
      mupdf::raiseCaught(ctx, Error::Kind::Parse, "cannot read " + pageName(pageIndex));
    }
  }
  // MuPDF stops early on abort without raising; what it recorded so far is not the page.
  if (mupdf::abortRequested(job.cookie)) raiseStopped(job);

  // The page's top-left corner is moved to the origin first and scaled second. With x0 = 10 and
  // scale 2, a point at x = 15 lands on pixel 10.
  const fz_matrix ctm = fz_concat(fz_translate(-bounds.x0, -bounds.y0),
                                  fz_scale(static_cast<float>(scale), static_cast<float>(scale)));
  Raster raster;
  raster.pixmap.reset(drawList(ctx, list.get(), ctm, pixelWidth, pixelHeight, &job.cookie));
  if (!raster.pixmap) {
    if (mupdf::caughtAbort(ctx) || mupdf::abortRequested(job.cookie)) raiseStopped(job);
    mupdf::raiseCaught(ctx, Error::Kind::Parse, "cannot draw " + pageName(pageIndex));
  }
  // An aborted drawing can still return a pixmap, but a partly painted one, so it must not reach
  // the caller.
  if (mupdf::abortRequested(job.cookie)) raiseStopped(job);

  // The view points into the pixmap's samples and stays valid only while the raster's pixmap does.
  raster.view.pixels = fz_pixmap_samples(ctx, raster.pixmap.get());
  raster.view.width = pixelWidth;
  raster.view.height = pixelHeight;
  raster.view.stride = fz_pixmap_stride(ctx, raster.pixmap.get());
  return raster;
}

Bytes MupdfRenderer::render(int pageIndex, int width, int timeLimitMs) {
  // No limit at all for callers that render on their own time (the command-line tool).
  const Raster raster =
      draw(pageIndex, width, timeLimitMs > 0 ? std::optional<int>(timeLimitMs) : std::nullopt);
  return encodePng(raster.view);
}

// Runs `read` with exclusive use of the document. The callback is not given the cookie, so
// cancelAll() can end the wait for the turn but does not interrupt a read under way. Exceptions
// from `read` still release the turn and the registration.
template <typename Read>
auto MupdfRenderer::withDocument(Read read) {
  Job job;
  JobRegistration registration(*this, job);
  const DocumentTurn turn(*this, job);
  return read(mupdf::threadContext());
}

std::vector<PageLink> MupdfRenderer::links(int pageIndex) {
  // Called for its exception: a bad index is refused before waiting for the document.
  checkedBounds(pageIndex);
  return withDocument([&](fz_context* ctx) { return readPageLinks(ctx, *doc_, pageIndex); });
}

std::vector<OutlineEntry> MupdfRenderer::outline() {
  return withDocument([&](fz_context* ctx) { return readOutline(ctx, doc_->get()); });
}

std::vector<PageLabelRange> MupdfRenderer::pageLabels() {
  return withDocument(
      [&](fz_context* ctx) { return readPageLabels(ctx, doc_->get(), pageCount()); });
}

// Works like withDocument, but also reacts to the stop watch and passes the cookie on, so
// extraction can be interrupted midway.
PageText MupdfRenderer::pageText(int pageIndex, int width) {
  checkedBounds(pageIndex);
  if (width <= 0 || width > kMaxSide) {
    throw Error(Error::Kind::InvalidArgument, "text width out of range");
  }
  Job job;
  JobRegistration registration(*this, job);
  const StopWatch stop([&job] { cancel(job); });
  fz_context* ctx = mupdf::threadContext();
  std::optional<PageText> text;
  {
    const DocumentTurn turn(*this, job);
    text = text::readPageTextAt(ctx, *doc_, pageIndex, width, &job.cookie);
  }
  // Tested before the result, because text gathered up to an abort may be incomplete and an abort
  // should not be reported as a parse error.
  if (mupdf::abortRequested(job.cookie)) raiseStopped(job);
  if (!text) {
    mupdf::raiseCaught(ctx, Error::Kind::Parse, "cannot read the text of " + pageName(pageIndex));
  }
  return std::move(*text);
}

// Stops the running jobs and refuses later ones, since cancelled_ is not reset. The pointers in
// jobs_ stay valid here because a job needs this same mutex to unregister.
void MupdfRenderer::cancelAll() {
  std::lock_guard lock(jobsMutex_);
  cancelled_ = true;
  for (Job* job : jobs_) cancel(*job);
}

}  // namespace pv::render

namespace pv {

std::unique_ptr<DocumentRenderer> DocumentRenderer::open(SharedBytes pdf, int baseWidth,
                                                         const std::optional<std::string>& password) {
  if (!pdf) throw Error(Error::Kind::InvalidArgument, "no PDF bytes");
  // The view is made before `pdf` is moved from. It refers to the bytes, not to the pointer, so it
  // remains valid once the renderer holds the ownership.
  const ByteView bytes(*pdf);
  return render::MupdfRenderer::open(std::move(pdf), bytes, baseWidth, password);
}

}  // namespace pv
