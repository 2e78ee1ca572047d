#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pv/bytes.h"

namespace pv {

struct PageText;  // pv/text.h

// A rectangle on a page as displayed: fractions of its width and height, from the top left.
struct NormRect {
  double nx = 0;
  double ny = 0;
  double nw = 0;
  double nh = 0;
};

// One page's size: in pixels at the renderer's base width (each rounded up), and in points at
// scale 1 after the page's own rotation (a page turned by 90° reports its height as wPt).
struct PageMetrics {
  int wPx = 0;
  int hPx = 0;
  double wPt = 0;
  double hPt = 0;
};

// A link area on a page as displayed. An internal link names the page it leads to (0-based) and,
// when the destination gives one, how far down that page it points (0 top … 1 bottom); an
// external one carries its address (http:, https:, mailto:, file: …) as written.
struct PageLink {
  NormRect rect;
  int targetPage = -1;
  std::optional<double> targetY;
  std::string uri;
};

// One bookmark of the document outline, in document order with its depth (0 for the top level),
// so that the tree can be rebuilt from the list. `page` is -1 when the entry leads nowhere
// inside the document; `uri` holds an external address when it leads outside.
struct OutlineEntry {
  std::string title;
  int depth = 0;
  int page = -1;
  std::string uri;
  bool open = false;
};

// One range of the document's /PageLabels: from page `startPage` (0-based) on, labels are
// `prefix` followed by a number counted from `firstNumber` in `style` ('D' decimal, 'R'/'r'
// roman, 'A'/'a' letters, or 0 for the prefix alone). Ranges come sorted by startPage.
struct PageLabelRange {
  int startPage = 0;
  char style = 0;
  std::string prefix;
  int firstNumber = 1;
};

// Time limit of one page render.
inline constexpr int kRenderTimeLimitMs = 30000;

// An open document for drawing pages. The pixel width W of a render fixes the image's width
// whatever the page's size or rotation; the height follows the aspect ratio (both rounded up).
// Thread-safe: pages may be rendered from several threads at once.
class DocumentRenderer {
 public:
  // Opens `pdf` (kept alive by the renderer) and measures every page at `baseWidth`.
  // Raises Error::Kind::PasswordNeeded / PasswordWrong for encrypted documents, Parse otherwise.
  static std::unique_ptr<DocumentRenderer> open(SharedBytes pdf, int baseWidth = 800,
                                                const std::optional<std::string>& password = {});
  virtual ~DocumentRenderer() = default;

  virtual const std::vector<PageMetrics>& meta() const = 0;

  // Page `pageIndex` (0-based) at `width` pixels as PNG. Raises Error::Kind::Timeout after
  // `timeLimitMs` ("pdf render timed out"), Cancelled after cancelAll() or once the flag of the
  // StopScope it runs in (pv/stop.h) is raised, InvalidArgument for a page outside the document.
  // A limit of 0 or less means none.
  virtual Bytes render(int pageIndex, int width, int timeLimitMs = kRenderTimeLimitMs) = 0;

  // The links of page `pageIndex`, internal ones resolved to their page. Raises InvalidArgument
  // for a page outside the document, Parse when the page cannot be read.
  virtual std::vector<PageLink> links(int pageIndex) = 0;

  // The whole outline, each entry's destination resolved to a page; empty when there is none or
  // it cannot be read (a broken outline must not keep the document from opening).
  virtual std::vector<OutlineEntry> outline() = 0;

  // The /PageLabels ranges; empty when the document has none.
  virtual std::vector<PageLabelRange> pageLabels() = 0;

  // The text of page `pageIndex` as extractText reads it, at `width` pixels. Raises as render()
  // does (without a time limit: one page's text is read in one go).
  virtual PageText pageText(int pageIndex, int width) = 0;

  // Aborts every render in flight and refuses new ones; for destroy.
  virtual void cancelAll() = 0;
};

struct RenderedPage {
  Bytes png;
  int wPx = 0;  // the bitmap's size
  int hPx = 0;
  double wPt = 0;
  double hPt = 0;
};

// Every page at `width` as PNG, one after another, no time limit. For compression.
std::vector<RenderedPage> renderAllPages(ByteView pdf, int width = 900);

enum class PageImageFormat { Png, Jpeg };

// Every page drawn at `dpi` (pixels per inch of the page as displayed, rotation and crop box
// applied) over white and encoded as PNG or as JPEG at `jpegQuality` (0 to 100), handed to `sink`
// with its zero-based index one page at a time, so only one page bitmap exists at once. No time
// limit: callers bound the whole run. Raises PasswordNeeded for an encrypted document, Parse for
// a damaged one, InvalidArgument for a page too large to draw at that resolution.
void renderPageImages(ByteView pdf, int dpi, PageImageFormat format, int jpegQuality,
                      const std::function<void(int, Bytes&&)>& sink);

struct PagePreview {
  Bytes jpeg;  // quality 0.8
  int pageCount = 0;
};

// The first page at `width` as JPEG, or nothing on any failure, or when opening the document or
// drawing its first page takes longer than `timeLimitMs` (each has that limit of its own).
// Never raises.
std::optional<PagePreview> renderFirstPagePreview(ByteView pdf, int width = 480,
                                                  int timeLimitMs = 10000);

// Per page, the box around everything drawn (over white: a pixel counts unless its alpha is below
// 10 or red, green and blue are all above 244), or nothing for a blank page. `progress` gets
// (page number from 1, page count) after each page.
std::vector<std::optional<NormRect>> measureContentBounds(
    ByteView pdf, const std::function<void(int, int)>& progress = {}, int width = 300);

}  // namespace pv
