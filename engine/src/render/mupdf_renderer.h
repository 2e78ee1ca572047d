#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pv/render.h"
#include "render/image_encode.h"
#include "mupdf/context.h"
#include "render/pdf_document.h"

namespace pv::render {

// A page drawn over white: RGB without alpha.
struct Raster {
  mupdf::PixmapHandle pixmap;
  RgbView view;
};

// The renderer behind DocumentRenderer::open, also used directly by the batch jobs, which want
// pixels rather than PNG.
class MupdfRenderer final : public DocumentRenderer {
 public:
  // Largest bitmap side we draw (also the most a JPEG can hold) and largest bitmap, so that a
  // hostile page shape cannot ask for gigabytes.
  static constexpr int kMaxSide = 65500;
  static constexpr long long kMaxPixels = 1LL << 27;

  // Opens `bytes`; `keepAlive` owns them, or is empty when the caller guarantees they outlive
  // the renderer.
  static std::unique_ptr<MupdfRenderer> open(SharedBytes keepAlive, ByteView bytes, int baseWidth,
                                             const std::optional<std::string>& password);

  const std::vector<PageMetrics>& meta() const override { return meta_; }
  Bytes render(int pageIndex, int width, int timeLimitMs) override;
  std::vector<PageLink> links(int pageIndex) override;
  std::vector<OutlineEntry> outline() override;
  std::vector<PageLabelRange> pageLabels() override;
  PageText pageText(int pageIndex, int width) override;
  void cancelAll() override;

  int pageCount() const { return doc_->pageCount(); }
  const fz_rect& pageBounds(int pageIndex) const { return doc_->pageBounds(pageIndex); }

  // The page `width` pixels wide; without a time limit when `timeLimitMs` is empty.
  Raster draw(int pageIndex, int width, std::optional<int> timeLimitMs);

  // The page at `scale` pixels per point into a bitmap of `width` × `height` pixels, for callers
  // that fix both sides themselves. Same limits as draw.
  Raster drawAtScale(int pageIndex, double scale, int width, int height,
                     std::optional<int> timeLimitMs);

 private:
  struct Job {
    fz_cookie cookie{};
    std::atomic<bool> timedOut{false};
    std::atomic<bool> cancelled{false};
  };
  class JobRegistration;
  class DocumentTurn;

  MupdfRenderer(SharedBytes keepAlive, std::unique_ptr<mupdf::PdfDocument> doc);
  static void cancel(Job& job) noexcept;
  [[noreturn]] static void raiseStopped(const Job& job);
  // The page's bounds, or Error::Kind::InvalidArgument for a page outside the document.
  const fz_rect& checkedBounds(int pageIndex) const;
  // Runs `read` with the document to itself, for the short reads that are not renders.
  template <typename Read>
  auto withDocument(Read read);

  SharedBytes keepAlive_;  // declared before doc_: the document reads these bytes until dropped
  std::unique_ptr<mupdf::PdfDocument> doc_;
  std::vector<PageMetrics> meta_;
  // A MuPDF document is not thread-safe, so one render at a time has its turn with it. A flag
  // and a condition variable rather than a timed mutex: waiting renders must notice an abort.
  std::mutex turnMutex_;
  std::condition_variable turnFree_;
  bool docBusy_ = false;  // guarded by turnMutex_
  std::mutex jobsMutex_;
  std::set<Job*> jobs_;
  bool cancelled_ = false;  // guarded by jobsMutex_
};

}  // namespace pv::render
