#include "render/pdf_document.h"

#include <algorithm>
#include <climits>
#include <vector>
#include <cmath>

#include "pdf/document_rules.h"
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

// Makes MuPDF see exactly the pages of our walk of the tree: its page count and page lookup
// otherwise trust the tree's /Count entries, which damaged files get wrong, and skip entries
// that are not pages. The tree is flattened in memory (this document is only read, never
// saved): every page becomes a direct kid of the root, carries the values it inherits, and an
// entry that is not a dictionary becomes a blank page of the first page's size. Measures each
// page on the way. 1 on success, 0 when MuPDF raised.
int flattenPageTree(fz_context* ctx, pdf_document* pdf, pdf::TreePage* pages, int count,
                    fz_rect* bounds) {
  pdf_obj* kids = nullptr;
  fz_var(kids);
  fz_try(ctx) {
    pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/Pages");
    kids = pdf_new_array(ctx, pdf, count);
    // An entry that is not a page is shown at the first real page's size, or A4 without one.
    fz_rect blank = fz_make_rect(0, 0, static_cast<float>(pdf::kBlankPageWidth),
                                 static_cast<float>(pdf::kBlankPageHeight));
    for (int j = 0; j < count; ++j) {
      if (pages[j].dict == nullptr) continue;
      fz_matrix ctm;
      pdf_page_obj_transform(ctx, pages[j].dict, &blank, &ctm);
      break;
    }
    for (int i = 0; i < count; ++i) {
      if (pages[i].dict != nullptr) {
        fz_rect mediabox;
        fz_matrix ctm;
        for (int k = 0; k < pdf::kInheritedCount; ++k) {
          if (pages[i].inherited[k] != nullptr && pdf_dict_get(ctx, pages[i].dict, pdf::inheritedKey(k)) == nullptr) {
            pdf_dict_put(ctx, pages[i].dict, pdf::inheritedKey(k), pages[i].inherited[k]);
          }
        }
        pdf_dict_put(ctx, pages[i].dict, PDF_NAME(Parent), root);
        // What fz_bound_page computes for a PDF page, without loading the page and its annotations.
        pdf_page_obj_transform(ctx, pages[i].dict, &mediabox, &ctm);
        bounds[i] = fz_transform_rect(mediabox, ctm);
        if (pages[i].num > 0) {
          pdf_array_push_drop(ctx, kids, pdf_new_indirect(ctx, pdf, pages[i].num, 0));
        } else {
          pdf_array_push(ctx, kids, pages[i].dict);
        }
        continue;
      }
      pdf_obj* page = pdf_add_new_dict(ctx, pdf, 4);
      pdf_dict_put(ctx, page, PDF_NAME(Type), PDF_NAME(Page));
      pdf_dict_put_rect(ctx, page, PDF_NAME(MediaBox), blank);
      pdf_dict_put_dict(ctx, page, PDF_NAME(Resources), 0);
      pdf_dict_put(ctx, page, PDF_NAME(Parent), root);
      pdf_array_push_drop(ctx, kids, page);
      bounds[i] = blank;
    }
    pdf_dict_put(ctx, root, PDF_NAME(Kids), kids);
    pdf_dict_put_int(ctx, root, PDF_NAME(Count), count);
  }
  fz_always(ctx) { pdf_drop_obj(ctx, kids); }
  fz_catch(ctx) { return 0; }
  return 1;
}

// The number of pages MuPDF reports, or -1 when it raised.
int countPages(fz_context* ctx, fz_document* doc) {
  int count = -1;
  fz_var(count);
  fz_try(ctx) { count = fz_count_pages(ctx, doc); }
  fz_catch(ctx) { count = -1; }
  return count;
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
  pdf::PageTree tree = pdf::readPageTree(ctx, pdf);
  std::vector<fz_rect> bounds(tree.pages.size());
  const int flattened = flattenPageTree(ctx, pdf, tree.pages.data(), static_cast<int>(tree.pages.size()), bounds.data());
  const int count = flattened ? countPages(ctx, opened) : -1;
  pdf::releasePageTree(ctx, tree);
  if (!flattened) raiseCaught(ctx, Error::Kind::Parse, "cannot read the page tree");
  if (count != static_cast<int>(bounds.size())) {
    throw Error(Error::Kind::Parse, "the page tree does not hold the pages it claims");
  }
  doc->bounds_ = std::move(bounds);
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
