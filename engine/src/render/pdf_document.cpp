#include "render/pdf_document.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "pdf/page_tree.h"

namespace pv::mupdf {
namespace {

// 1 when the document needs a password, 0 when it does not, -1 when MuPDF raised.
int needsPassword(fz_context* ctx, fz_document* doc) {
  int result = -1;
  fz_var(result);
  fz_try(ctx) { result = fz_needs_password(ctx, doc) != 0 ? 1 : 0; }
  fz_catch(ctx) { result = -1; }
  return result;
}

// 1 when the password opens the document, 0 when it does not, -1 when MuPDF raised.
int tryPassword(fz_context* ctx, fz_document* doc, const char* password) {
  int result = -1;
  fz_var(result);
  fz_try(ctx) { result = fz_authenticate_password(ctx, doc, password) != 0 ? 1 : 0; }
  fz_catch(ctx) { result = -1; }
  return result;
}

// Page boxes in the order of the tree, gathered while it is counted.
struct PageBoxes {
  fz_rect* rects;
  int size;
  int capacity;
};

void addPageBox(fz_context* ctx, PageBoxes* boxes, pdf_obj* page) {
  if (boxes->size == boxes->capacity) {
    const int grown = boxes->capacity < 64 ? 64 : boxes->capacity * 2;
    boxes->rects = fz_realloc_array(ctx, boxes->rects, grown, fz_rect);
    boxes->capacity = grown;
  }
  // What fz_bound_page computes for a PDF page, without loading the page and its annotations.
  fz_rect mediabox;
  fz_matrix ctm;
  pdf_page_obj_transform(ctx, page, &mediabox, &ctm);
  boxes->rects[boxes->size++] = fz_transform_rect(mediabox, ctm);
}

// Counts the pages under `node`, writes the true count into every inner node whose /Count is
// wrong, and measures each page. Returns -1, leaving the rest alone, as soon as the tree turns
// out not to be a plain tree: a node reached twice (a cycle or a shared subtree), nesting past
// pdf::kMaxPageTreeDepth, or a page that is not a dictionary.
int recountPages(fz_context* ctx, pdf_obj* node, int depth, unsigned char* seen, int seenLength,
                 PageBoxes* boxes) {
  if (depth > 0 && !pdf::isInnerNode(ctx, node)) {
    if (!pdf_is_dict(ctx, node)) return -1;
    addPageBox(ctx, boxes, node);
    return 1;
  }
  if (depth > pdf::kMaxPageTreeDepth) return -1;
  if (pdf_is_indirect(ctx, node)) {
    const int num = pdf_to_num(ctx, node);
    if (num <= 0 || num >= seenLength || seen[num]) return -1;
    seen[num] = 1;
  }
  pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
  const int kidCount = pdf_array_len(ctx, kids);
  int total = 0;
  for (int i = 0; i < kidCount; ++i) {
    const int pages =
        recountPages(ctx, pdf_array_get(ctx, kids, i), depth + 1, seen, seenLength, boxes);
    if (pages < 0 || pages > INT_MAX - total) return -1;
    total += pages;
  }
  if (pdf_dict_get_int(ctx, node, PDF_NAME(Count)) != total) {
    pdf_dict_put_int(ctx, node, PDF_NAME(Count), total);
  }
  return total;
}

// MuPDF takes the page count, and the skips of its page lookup, from the tree's /Count entries.
// Wrong counts hide pages that other tools show, or claim billions that do not exist; so in a
// plain tree they are corrected in memory, after which MuPDF's page n is the tree's n-th leaf.
// Returns whether the tree was plain; `boxes` then holds every page's box.
int correctPageCounts(fz_context* ctx, pdf_document* pdf, PageBoxes* boxes) {
  unsigned char* seen = nullptr;
  int plain = 0;
  fz_var(seen);
  fz_var(plain);
  fz_try(ctx) {
    const int length = pdf_xref_len(ctx, pdf);
    seen = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(length) + 1, 1));
    plain = recountPages(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/Pages"), 0, seen,
                         length, boxes) >= 0;
  }
  fz_always(ctx) { fz_free(ctx, seen); }
  fz_catch(ctx) { plain = 0; }
  return plain;
}

// The most pages the document can hold: each page is an object of its own.
int objectCount(fz_context* ctx, pdf_document* pdf) {
  int count = 0;
  fz_var(count);
  fz_try(ctx) { count = pdf_xref_len(ctx, pdf); }
  fz_catch(ctx) { count = 0; }
  return count;
}

// 1 when the catalog leads to a page tree, 0 when it does not, -1 when MuPDF raised.
int hasPageTree(fz_context* ctx, pdf_document* pdf) {
  int found = -1;
  fz_var(found);
  fz_try(ctx) { found = pdf_is_dict(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/Pages")); }
  fz_catch(ctx) { found = -1; }
  return found;
}

// The number of pages MuPDF reports, or -1 when it raised.
int countPages(fz_context* ctx, fz_document* doc) {
  int count = -1;
  fz_var(count);
  fz_try(ctx) { count = fz_count_pages(ctx, doc); }
  fz_catch(ctx) { count = -1; }
  return count;
}

int boundPage(fz_context* ctx, fz_document* doc, int index, fz_rect* bounds) {
  fz_page* page = nullptr;
  int ok = 0;
  fz_var(page);
  fz_var(ok);
  fz_try(ctx) {
    page = fz_load_page(ctx, doc, index);
    *bounds = fz_bound_page(ctx, page);
    ok = 1;
  }
  fz_always(ctx) { fz_drop_page(ctx, page); }
  fz_catch(ctx) { ok = 0; }
  return ok;
}

}  // namespace

std::unique_ptr<PdfDocument> PdfDocument::open(ByteView bytes,
                                               const std::optional<std::string>& password) {
  fz_context* ctx = threadContext();
  pdf_document* openedPdf = openPdfBytes(ctx, bytes);
  fz_document* opened = openedPdf != nullptr ? &openedPdf->super : nullptr;
  if (opened == nullptr) raiseCaught(ctx, Error::Kind::Parse, "cannot open the PDF");
  std::unique_ptr<PdfDocument> doc(new PdfDocument(opened));

  const int locked = needsPassword(ctx, opened);
  if (locked < 0) raiseCaught(ctx, Error::Kind::Parse, "cannot read the encryption");
  if (locked == 1) {
    if (!password) throw Error(Error::Kind::PasswordNeeded, "This PDF is password-protected.");
    const int accepted = tryPassword(ctx, opened, password->c_str());
    if (accepted < 0) raiseCaught(ctx, Error::Kind::Parse, "cannot decrypt the PDF");
    if (accepted == 0) throw Error(Error::Kind::PasswordWrong, "Incorrect password.");
  }

  pdf_document* pdf = pdf_document_from_fz_document(ctx, opened);
  const int tree = hasPageTree(ctx, pdf);
  if (tree < 0) raiseCaught(ctx, Error::Kind::Parse, "cannot read the page tree");
  // Repair salvages a catalog from almost any bytes that look a little like PDF; without pages
  // it is not a document.
  if (tree == 0) throw Error(Error::Kind::Parse, "the PDF has no page tree");
  PageBoxes boxes{nullptr, 0, 0};
  const bool plain = correctPageCounts(ctx, pdf, &boxes) != 0;
  const std::vector<fz_rect> treeBoxes(boxes.rects, boxes.rects + boxes.size);
  fz_free(ctx, boxes.rects);

  int claimed = countPages(ctx, opened);
  if (claimed < 0) raiseCaught(ctx, Error::Kind::Parse, "cannot count the pages");
  if (plain && static_cast<std::size_t>(claimed) == treeBoxes.size()) {
    // Loading every page just to measure it costs a walk down the tree per page, which adds up
    // to seconds in a flat tree of tens of thousands of pages.
    doc->bounds_ = treeBoxes;
    return doc;
  }
  // A tree that shares subtrees can claim, and even find, endlessly many pages; real pages
  // cannot outnumber the file's objects.
  claimed = std::min(claimed, objectCount(ctx, pdf));
  for (int i = 0; i < claimed; ++i) {
    fz_rect bounds;
    if (!boundPage(ctx, opened, i, &bounds)) {
      // A broken tree can claim pages it does not hold; the pages before the first one that
      // cannot be found are the document we can show.
      if (i == 0) raiseCaught(ctx, Error::Kind::Parse, "cannot read page 1");
      break;
    }
    doc->bounds_.push_back(bounds);
  }
  return doc;
}

PdfDocument::~PdfDocument() {
  fz_context* ctx = nullptr;
  try {
    ctx = threadContext();
  } catch (const Error&) {
    return;  // no context for this thread: leak rather than crash in a destructor
  }
  fz_drop_document(ctx, doc_);
}

int pixelsCovering(double length) {
  constexpr double kNoise = 1e-6;
  if (!(length > 0)) return 0;
  const double whole = std::ceil(length - kNoise);
  if (whole >= static_cast<double>(INT_MAX)) return INT_MAX;
  return whole < 1 ? 1 : static_cast<int>(whole);
}

}  // namespace pv::mupdf
