/*
 * Turns MuPDF's link lists, outline tree and /PageLabels number tree into flat vectors of plain
 * values. MuPDF reports errors by a long jump that skips C++ destructors, so calls that may raise
 * sit in small fz_try helpers that hold only plain locals and report failure by a return value.
 * The three read functions then build the C++ results from what the helpers return. An unreadable
 * page of links raises Parse, while an unreadable outline or label tree yields an empty vector.
 */
#include "render/navigation.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace pv::render {
namespace {

using LinkHandle = mupdf::Handle<fz_link, fz_drop_link>;
using OutlineHandle = mupdf::Handle<fz_outline, fz_drop_outline>;

// A number tree deeper than this is taken as a loop in a damaged file.
constexpr int kMaxTreeDepth = 32;
// Outlines nest rarely past a handful of levels; a deeper one is a loop in a damaged file.
constexpr int kMaxOutlineDepth = 64;

double clampFraction(double value) { return std::clamp(value, 0.0, 1.0); }

// Clamps the corners before taking the size, so a part outside the page is cut off. On a 600 × 800
// page at the origin, x from -30 to 300 and y from 200 to 400 give {0, 0.25, 0.5, 0.25}. The
// negated test also catches NaN sizes, before the division.
NormRect normalise(const fz_rect& r, const fz_rect& page) {
  const double w = mupdf::rectWidth(page);
  const double h = mupdf::rectHeight(page);
  if (!(w > 0 && h > 0)) return {};
  const double x0 = clampFraction((r.x0 - page.x0) / w);
  const double y0 = clampFraction((r.y0 - page.y0) / h);
  const double x1 = clampFraction((r.x1 - page.x0) / w);
  const double y1 = clampFraction((r.y1 - page.y0) / h);
  return {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}

// The page's links; false when MuPDF raised.
bool loadLinks(fz_context* ctx, fz_document* doc, int index, fz_link** out) {
  fz_page* page = nullptr;
  fz_link* links = nullptr;
  bool ok = true;
  // fz_var keeps these locals out of registers; without it their values after a raise would be
  // indeterminate.
  fz_var(page);
  fz_var(links);
  fz_var(ok);
  fz_try(ctx) {
    page = fz_load_page(ctx, doc, index);
    links = fz_load_links(ctx, page);
  }
  // Runs on success and on a raise, so the page is released either way; it is still null if
  // loading it raised.
  fz_always(ctx) { fz_drop_page(ctx, page); }
  fz_catch(ctx) {
    fz_drop_link(ctx, links);
    links = nullptr;
    ok = false;
  }
  *out = links;
  return ok;
}

// The 0-based page an internal address leads to, with the point on it; -1 when it leads nowhere.
int resolveInternal(fz_context* ctx, fz_document* doc, const char* uri, float* x, float* y) {
  int page = -1;
  fz_var(page);
  fz_try(ctx) {
    const fz_location loc = fz_resolve_link(ctx, doc, uri, x, y);
    // A location counts pages within a chapter; this converts it to a number across the whole
    // document.
    if (loc.page >= 0) page = fz_page_number_from_location(ctx, doc, loc);
  }
  fz_catch(ctx) { page = -1; }
  return page;
}

// Has its own fz_try per entry, so an outline target that raises costs that entry its page (-1)
// and not the rest of the outline.
int pageOfLocation(fz_context* ctx, fz_document* doc, fz_location loc) {
  int page = -1;
  fz_var(page);
  fz_try(ctx) {
    if (loc.page >= 0) page = fz_page_number_from_location(ctx, doc, loc);
  }
  fz_catch(ctx) { page = -1; }
  return page;
}

bool isExternal(fz_context* ctx, const char* uri) {
  return uri != nullptr && uri[0] != '\0' && fz_is_external_link(ctx, uri) != 0;
}

// Appends in reading order, parent before children: A with child B, followed by sibling C, gives A
// at depth 0, B at 1, C at 0. Siblings are looped over and only children recurse, so the depth
// limit bounds the stack.
void collectOutline(fz_context* ctx, fz_document* doc, const fz_outline* node, int depth,
                    std::vector<OutlineEntry>& out) {
  if (depth > kMaxOutlineDepth) return;
  for (; node != nullptr; node = node->next) {
    OutlineEntry entry;
    entry.title = node->title != nullptr ? node->title : "";
    entry.depth = depth;
    entry.open = node->is_open != 0;
    if (isExternal(ctx, node->uri)) {
      entry.uri = node->uri;
    } else {
      entry.page = pageOfLocation(ctx, doc, node->page);
    }
    out.push_back(std::move(entry));
    collectOutline(ctx, doc, node->down, depth + 1, out);
  }
}

// Appends one /PageLabels range. Kept apart from the tree walk so that no object with a
// destructor lives while MuPDF might raise.
void appendRange(std::vector<PageLabelRange>* out, int start, const char* style, const char* prefix,
                 int first) {
  PageLabelRange range;
  range.startPage = start;
  // Accepts exactly one of the five letters: "r" passes, "rr" fails on its second character and
  // leaves the style at its default.
  if (style != nullptr && std::string_view("DRrAa").find(style[0]) != std::string_view::npos &&
      style[0] != '\0' && style[1] == '\0') {
    range.style = style[0];
  }
  range.prefix = prefix != nullptr ? prefix : "";
  range.firstNumber = first;
  out->push_back(std::move(range));
}

// Walks a number tree node of /PageLabels. Plain C inside: called within fz_try.
void walkLabels(fz_context* ctx, pdf_obj* node, int depth, int pageCount,
                std::vector<PageLabelRange>* out) {
  if (node == nullptr || depth > kMaxTreeDepth) return;
  pdf_obj* nums = pdf_dict_get(ctx, node, PDF_NAME(Nums));
  const int n = pdf_array_len(ctx, nums);
  // Keys and values alternate, and a last key without a value is ignored: with five elements, only
  // the pairs at 0 and 2 are read.
  for (int i = 0; i + 1 < n; i += 2) {
    const int start = pdf_to_int(ctx, pdf_array_get(ctx, nums, i));
    pdf_obj* label = pdf_array_get(ctx, nums, i + 1);
    if (start < 0 || start >= pageCount || !pdf_is_dict(ctx, label)) continue;
    pdf_obj* st = pdf_dict_gets(ctx, label, "St");
    // A missing, non-integer or non-positive St counts as 1.
    const int first = pdf_is_int(ctx, st) && pdf_to_int(ctx, st) > 0 ? pdf_to_int(ctx, st) : 1;
    pdf_obj* s = pdf_dict_get(ctx, label, PDF_NAME(S));
    pdf_obj* p = pdf_dict_get(ctx, label, PDF_NAME(P));
    appendRange(out, start, pdf_is_name(ctx, s) ? pdf_to_name(ctx, s) : nullptr,
                pdf_is_string(ctx, p) ? pdf_to_text_string(ctx, p) : nullptr, first);
  }
  pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
  const int k = pdf_array_len(ctx, kids);
  for (int i = 0; i < k; ++i) walkLabels(ctx, pdf_array_get(ctx, kids, i), depth + 1, pageCount, out);
}

}  // namespace

std::vector<PageLink> readPageLinks(fz_context* ctx, const mupdf::PdfDocument& document,
                                    int pageIndex) {
  fz_document* doc = document.get();
  fz_link* raw = nullptr;
  if (!loadLinks(ctx, doc, pageIndex, &raw)) {
    mupdf::raiseCaught(ctx, Error::Kind::Parse,
                       "cannot read the links of page " + std::to_string(pageIndex + 1));
  }
  const LinkHandle links(raw);
  const fz_rect& page = document.pageBounds(pageIndex);
  std::vector<PageLink> result;
  for (const fz_link* link = links.get(); link != nullptr; link = link->next) {
    if (link->uri == nullptr || link->uri[0] == '\0') continue;
    PageLink out;
    out.rect = normalise(link->rect, page);
    // A link wholly off the page clamps to zero size and is dropped here: x from 620 to 700 on a
    // 600-wide page becomes 1 to 1.
    if (!(out.rect.nw > 0 && out.rect.nh > 0)) continue;
    if (isExternal(ctx, link->uri)) {
      out.uri = link->uri;
    } else {
      float x = 0;
      float y = 0;
      out.targetPage = resolveInternal(ctx, doc, link->uri, &x, &y);
      // Must precede pageBounds, whose at() throws for a bad index and would lose the page's other
      // links too.
      if (out.targetPage < 0 || out.targetPage >= document.pageCount()) continue;
      const fz_rect& target = document.pageBounds(out.targetPage);
      const double h = mupdf::rectHeight(target);
      // A target without a finite y leaves targetY at its default.
      if (std::isfinite(y) && h > 0) out.targetY = clampFraction((y - target.y0) / h);
    }
    result.push_back(std::move(out));
  }
  return result;
}

std::vector<OutlineEntry> readOutline(fz_context* ctx, fz_document* doc) {
  fz_outline* raw = nullptr;
  fz_var(raw);
  fz_try(ctx) { raw = fz_load_outline(ctx, doc); }
  fz_catch(ctx) { raw = nullptr; }
  const OutlineHandle outline(raw);
  std::vector<OutlineEntry> entries;
  collectOutline(ctx, doc, outline.get(), 0, entries);
  return entries;
}

std::vector<PageLabelRange> readPageLabels(fz_context* ctx, fz_document* doc, int pageCount) {
  std::vector<PageLabelRange> ranges;
  pdf_document* pdf = pdf_specifics(ctx, doc);
  if (pdf == nullptr) return ranges;
  bool ok = true;
  fz_var(ok);
  fz_try(ctx) {
    pdf_obj* labels = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/PageLabels");
    walkLabels(ctx, labels, 0, pageCount, &ranges);
  }
  fz_catch(ctx) { ok = false; }
  // Ranges collected before the raise are discarded too, so callers never get half a tree.
  if (!ok) return {};
  // Sorting puts equal starts side by side, as std::unique needs, and stability keeps them in tree
  // order. Starts 4a, 0, 4b become 0, 4a, 4b, and then 0, 4a.
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const auto& a, const auto& b) { return a.startPage < b.startPage; });
  // One range per start page: a damaged tree may list a page twice; the first one stands.
  ranges.erase(std::unique(ranges.begin(), ranges.end(),
                           [](const auto& a, const auto& b) { return a.startPage == b.startPage; }),
               ranges.end());
  return ranges;
}

}  // namespace pv::render
