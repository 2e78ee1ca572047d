// Whole-document jobs built on the renderer: every page for compression, the first page as a
// preview, and the content box of every page.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "pv/render.h"
#include "render/image_encode.h"
#include "render/mupdf_renderer.h"

namespace pv {
namespace {

using render::MupdfRenderer;
using render::RgbView;
using Clock = mupdf::Clock;

constexpr int kPreviewJpegQuality = 80;

// Over white, a pixel is drawn on unless it is nearly transparent or nearly white.
constexpr int kMinOpaqueAlpha = 10;
constexpr int kMaxBlankChannel = 244;

// Runs `task` on a thread of its own and waits for it until `deadline`. Gives nothing when the
// task raises or is still running then; a late task finishes on its own, so it must own
// everything it touches.
template <typename T, typename Task>
std::optional<T> raceDeadline(Task task, Clock::time_point deadline) {
  struct Outcome {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::optional<T> value;
  };
  auto outcome = std::make_shared<Outcome>();
  std::thread([outcome, task = std::move(task)]() mutable {
    std::optional<T> value;
    try {
      value = task();
    } catch (...) {
      // The caller only learns that there is no result; a preview has no one to tell.
    }
    std::lock_guard lock(outcome->mutex);
    outcome->value = std::move(value);
    outcome->done = true;
    outcome->finished.notify_all();
  }).detach();
  std::unique_lock lock(outcome->mutex);
  if (!outcome->finished.wait_until(lock, deadline, [&] { return outcome->done; })) {
    return std::nullopt;
  }
  return std::move(outcome->value);
}

bool isBlank(int red, int green, int blue, int alpha) {
  return alpha < kMinOpaqueAlpha ||
         (red > kMaxBlankChannel && green > kMaxBlankChannel && blue > kMaxBlankChannel);
}

std::optional<NormRect> contentBox(const RgbView& image) {
  int minX = image.width;
  int maxX = -1;
  int minY = image.height;
  int maxY = -1;
  // Our rasters are drawn over opaque white, so every pixel has full alpha.
  constexpr int kOpaque = 255;
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = image.pixels + static_cast<std::ptrdiff_t>(y) * image.stride;
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * 3;
      if (isBlank(p[0], p[1], p[2], kOpaque)) continue;
      if (x < minX) minX = x;
      if (x > maxX) maxX = x;
      if (y < minY) minY = y;
      maxY = y;
    }
  }
  if (maxX < 0) return std::nullopt;
  const double w = image.width;
  const double h = image.height;
  return NormRect{minX / w, minY / h, (maxX - minX + 1) / w, (maxY - minY + 1) / h};
}

}  // namespace

std::vector<RenderedPage> renderAllPages(ByteView pdf, int width) {
  const auto renderer = MupdfRenderer::open(nullptr, pdf, width, {});
  std::vector<RenderedPage> pages;
  pages.reserve(static_cast<std::size_t>(renderer->pageCount()));
  for (int i = 0; i < renderer->pageCount(); ++i) {
    const auto raster = renderer->draw(i, width, std::nullopt);
    RenderedPage page;
    page.png = render::encodePng(raster.view);
    page.wPx = raster.view.width;
    page.hPx = raster.view.height;
    page.wPt = mupdf::rectWidth(renderer->pageBounds(i));
    page.hPt = mupdf::rectHeight(renderer->pageBounds(i));
    pages.push_back(std::move(page));
  }
  return pages;
}

void renderPageImages(ByteView pdf, int dpi, PageImageFormat format, int jpegQuality,
                      const std::function<void(int, Bytes&&)>& sink) {
  if (dpi <= 0) throw Error(Error::Kind::InvalidArgument, "a resolution must be positive");
  constexpr double kPointsPerInch = 72;
  const double scale = dpi / kPointsPerInch;
  const auto renderer = MupdfRenderer::open(nullptr, pdf, 1, {});
  for (int i = 0; i < renderer->pageCount(); ++i) {
    const fz_rect& bounds = renderer->pageBounds(i);
    const auto raster = renderer->drawAtScale(
        i, scale, mupdf::pixelsCovering(mupdf::rectWidth(bounds) * scale),
        mupdf::pixelsCovering(mupdf::rectHeight(bounds) * scale), std::nullopt);
    sink(i, format == PageImageFormat::Png ? render::encodePng(raster.view)
                                           : render::encodeJpeg(raster.view, jpegQuality));
  }
}

std::optional<PagePreview> renderFirstPagePreview(ByteView pdf, int width, int timeLimitMs) {
  try {
    if (timeLimitMs <= 0) return std::nullopt;
    // The open and the render each get the whole limit: a large file that takes most of it to
    // open still has its first page drawn.
    const auto limit = std::chrono::milliseconds(timeLimitMs);
    // The open may outlive this call when it loses the race, so it works on its own copy.
    auto bytes = std::make_shared<const Bytes>(pdf.begin(), pdf.end());
    auto renderer = raceDeadline<std::shared_ptr<MupdfRenderer>>(
        [bytes, width] {
          return std::shared_ptr<MupdfRenderer>(MupdfRenderer::open(bytes, *bytes, width, {}));
        },
        Clock::now() + limit);
    if (!renderer || (*renderer)->pageCount() == 0) return std::nullopt;

    std::shared_ptr<MupdfRenderer> opened = *renderer;
    auto jpeg = raceDeadline<Bytes>(
        [opened, width, timeLimitMs] {
          const auto raster = opened->draw(0, width, timeLimitMs);
          return render::encodeJpeg(raster.view, kPreviewJpegQuality);
        },
        Clock::now() + limit);
    if (!jpeg) {
      opened->cancelAll();  // stop the abandoned render from using the CPU any longer
      return std::nullopt;
    }
    return PagePreview{std::move(*jpeg), opened->pageCount()};
  } catch (...) {
    return std::nullopt;
  }
}

std::vector<std::optional<NormRect>> measureContentBounds(
    ByteView pdf, const std::function<void(int, int)>& progress, int width) {
  const auto renderer = MupdfRenderer::open(nullptr, pdf, width, {});
  const int count = renderer->pageCount();
  std::vector<std::optional<NormRect>> boxes;
  boxes.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const auto raster = renderer->draw(i, width, std::nullopt);
    boxes.push_back(contentBox(raster.view));
    if (progress) progress(i + 1, count);
  }
  return boxes;
}

}  // namespace pv
