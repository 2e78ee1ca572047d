#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>

#include "pv/error.h"
#include "pv/text.h"
#include "mupdf/context.h"
#include "render/pdf_document.h"
#include "text/page_text.h"
#include "text/text_run.h"
#include "text/utf8.h"

namespace pv {
namespace {

// MuPDF's defaults suit reading and finding: ligatures come out as their letters (so "fi" finds
// a "ﬁ" glyph), odd white space becomes plain spaces, and wide gaps between words get a space.
// Text drawn wholly outside the page is invisible, so it is left out.
constexpr int kTextFlags = FZ_STEXT_MEDIABOX_CLIP;

// Characters whose sizes differ by less than this share an item.
constexpr double kSameSizeTolerance = 1e-3;

bool sameStyle(const fz_stext_char& a, const fz_stext_char& b) {
  return a.font == b.font &&
         std::fabs(a.size - b.size) <= kSameSizeTolerance * std::fmax(1.0, std::fabs(a.size));
}

const char* fontFamily(fz_context* ctx, fz_font* font) {
  if (fz_font_is_monospaced(ctx, font)) return "monospace";
  if (fz_font_is_serif(ctx, font)) return "serif";
  return "sans-serif";
}

// From MuPDF's page space (points, y down, rotation applied) to our pixels from the top left.
struct Placement {
  double scale = 1;
  double originX = 0;
  double originY = 0;
};

// One item: the characters first..last (inclusive) of `line`.
TextSpan makeItem(fz_context* ctx, const fz_stext_line& line, const fz_stext_char* first,
                  const fz_stext_char* last, const Placement& at) {
  const double scale = at.scale;
  TextSpan item;
  for (const fz_stext_char* ch = first;; ch = ch->next) {
    text::appendUtf8(item.str, ch->c);
    if (ch == last) break;
  }
  const double dirX = line.dir.x;
  const double dirY = line.dir.y;
  item.fontSize = first->size * scale;
  item.left = (first->origin.x - at.originX) * scale;
  item.top = (first->origin.y - at.originY) * scale - item.fontSize;
  // The advance runs from the first origin to the far edge of the last glyph, measured along
  // the baseline; on a horizontal line that is simply the difference in x.
  const double runX = static_cast<double>(last->quad.lr.x) - first->origin.x;
  const double runY = static_cast<double>(last->quad.lr.y) - first->origin.y;
  item.width = (runX * dirX + runY * dirY) * scale;
  // The glyphs' own stretch of the baseline, whichever order they come in: a right-to-left run
  // comes in reading order, starting at its right end.
  double low = 0;
  double high = 0;
  bool any = false;
  for (const fz_stext_char* ch = first;; ch = ch->next) {
    for (const fz_point& p : {ch->quad.ll, ch->quad.lr, ch->quad.ul, ch->quad.ur}) {
      const double along = (p.x - first->origin.x) * dirX + (p.y - first->origin.y) * dirY;
      low = any ? std::min(low, along) : along;
      high = any ? std::max(high, along) : along;
      any = true;
    }
    if (ch == last) break;
  }
  item.inkStart = low * scale;
  item.inkLength = (high - low) * scale;
  // MuPDF's y axis points down; the angle is taken with y up, as on a PDF page, so that text
  // turned counter-clockwise has a positive angle. Horizontal text gets exactly 0.
  item.angle = std::atan2(-dirY, dirX);
  if (item.angle == 0) item.angle = 0;  // no -0 for lines whose direction has y = -0
  const char* name = first->font != nullptr ? fz_font_name(ctx, first->font) : nullptr;
  item.fontName = name != nullptr ? name : "";
  return item;
}

void addStyle(PageText& page, fz_context* ctx, fz_font* font) {
  if (font == nullptr) return;
  const char* raw = fz_font_name(ctx, font);
  const std::string name = raw != nullptr ? raw : "";
  for (const auto& style : page.styles) {
    if (style.first == name) return;
  }
  page.styles.emplace_back(name, fontFamily(ctx, font));
}

// An item is a run of consecutive characters on one line of MuPDF's structured text that share
// font and size; the last item of each line ends it.
PageText pageText(fz_context* ctx, const fz_stext_page& text, const Placement& at, double width,
                  double height) {
  PageText page;
  page.width = width;
  page.height = height;
  for (const fz_stext_block* block = text.first_block; block; block = block->next) {
    if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
      const std::size_t lineStart = page.spans.size();
      const fz_stext_char* first = line->first_char;
      while (first != nullptr) {
        const fz_stext_char* last = first;
        while (last->next != nullptr && sameStyle(*last->next, *first)) last = last->next;
        TextSpan item = makeItem(ctx, *line, first, last, at);
        if (!item.str.empty()) {
          addStyle(page, ctx, first->font);
          page.spans.push_back(std::move(item));
        }
        first = last->next;
      }
      if (page.spans.size() > lineStart) page.spans.back().endsLine = true;
    }
  }
  for (const auto& span : page.spans) {
    page.text += span.str;
    if (span.endsLine) page.text += '\n';
  }
  return page;
}

}  // namespace

void TextCancel::cancel() {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
  if (abort_) abort_();
}

void TextCancel::watch(std::function<void()> abort) {
  std::lock_guard lock(mutex_);
  abort_ = std::move(abort);
  if (cancelled_ && abort_) abort_();
}

namespace text {

fz_stext_page* readStructuredText(fz_context* ctx, fz_document* doc, int index,
                                  const fz_stext_options* options, fz_cookie* cookie, PagePart part) {
  fz_page* page = nullptr;
  fz_stext_page* text = nullptr;
  fz_device* device = nullptr;
  fz_var(page);
  fz_var(text);
  fz_var(device);
  fz_try(ctx) {
    page = fz_load_page(ctx, doc, index);
    text = fz_new_stext_page(ctx, fz_bound_page(ctx, page));
    device = fz_new_stext_device(ctx, text, options);
    if (part == PagePart::Everything) {
      fz_run_page(ctx, page, device, fz_identity, cookie);
    } else {
      fz_run_page_contents(ctx, page, device, fz_identity, cookie);
    }
    fz_close_device(ctx, device);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, device);
    fz_drop_page(ctx, page);
  }
  fz_catch(ctx) {
    fz_drop_stext_page(ctx, text);
    return nullptr;
  }
  return text;
}

std::optional<PageText> readPageTextAt(fz_context* ctx, const mupdf::PdfDocument& doc, int index,
                                       int width, fz_cookie* cookie) {
  fz_stext_options stextOptions{};
  stextOptions.flags = kTextFlags;
  const fz_rect& bounds = doc.pageBounds(index);
  const double pageWidth = mupdf::rectWidth(bounds);
  const double scale = pageWidth > 0 && std::isfinite(pageWidth) ? width / pageWidth : 1.0;
  mupdf::StextPageHandle text(
      readStructuredText(ctx, doc.get(), index, &stextOptions, cookie, PagePart::Everything));
  if (!text) return std::nullopt;
  const Placement at{scale, bounds.x0, bounds.y0};
  return pageText(ctx, *text, at, pageWidth * scale, mupdf::rectHeight(bounds) * scale);
}

}  // namespace text

TextExtraction extractText(ByteView pdf, int width, const TextOptions& options) {
  if (width <= 0) throw Error(Error::Kind::InvalidArgument, "text width must be positive");
  text::TextRun run(options);
  run.check();
  const auto doc = mupdf::PdfDocument::open(pdf, options.password);
  fz_context* ctx = mupdf::threadContext();

  TextExtraction extraction;
  for (int i = 0; i < doc->pageCount(); ++i) {
    run.check();
    const fz_rect& bounds = doc->pageBounds(i);
    const double pageWidth = mupdf::rectWidth(bounds);
    const double scale = pageWidth > 0 && std::isfinite(pageWidth) ? width / pageWidth : 1.0;
    if (options.onlyPages && std::find(options.onlyPages->begin(), options.onlyPages->end(), i) ==
                                 options.onlyPages->end()) {
      PageText skipped;
      skipped.width = pageWidth * scale;
      skipped.height = mupdf::rectHeight(bounds) * scale;
      extraction.pages.push_back(std::move(skipped));
      if (i > 0) extraction.fullText += "\n\n";
      continue;
    }
    auto page = text::readPageTextAt(ctx, *doc, i, width, run.cookie());
    run.check();
    if (!page) {
      mupdf::raiseCaught(ctx, Error::Kind::Parse, "cannot read the text of page " +
                                                      std::to_string(i + 1));
    }
    extraction.pages.push_back(std::move(*page));
    if (i > 0) extraction.fullText += "\n\n";
    extraction.fullText += extraction.pages.back().text;
  }
  return extraction;
}

}  // namespace pv
