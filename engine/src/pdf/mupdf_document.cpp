#include "pdf/mupdf_document.h"

#include <string>

#include "pv/error.h"

namespace pv::pdf {
namespace {

// 1 when the trailer has /Encrypt, 0 when not, -1 when MuPDF raised.
int hasEncryption(fz_context* ctx, pdf_document* doc) {
  int result = -1;
  fz_var(result);
  fz_try(ctx) { result = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Encrypt)) != nullptr; }
  fz_catch(ctx) { result = -1; }
  return result;
}

int documentVersion(fz_context* ctx, pdf_document* doc) {
  int result = 0;
  fz_var(result);
  fz_try(ctx) { result = pdf_version(ctx, doc); }
  fz_catch(ctx) { result = 0; }
  return result;
}

int xrefLength(fz_context* ctx, pdf_document* doc) {
  int result = 0;
  fz_var(result);
  fz_try(ctx) { result = pdf_xref_len(ctx, doc); }
  fz_catch(ctx) { result = 0; }
  return result;
}

// The page's /Rotate, or the one it inherits; 0 when there is none or it is not a number.
int readRotation(fz_context* ctx, const TreePage* page, int* rotation) {
  fz_try(ctx) {
    pdf_obj* own = pdf_dict_get(ctx, page->dict, PDF_NAME(Rotate));
    *rotation = pdf_to_int(ctx, own != nullptr ? own : page->inherited[kInheritedRotate]);
  }
  fz_catch(ctx) { return 0; }
  return 1;
}

}  // namespace

std::unique_ptr<MupdfDocument> MupdfDocument::open(ByteView bytes, LoadMode mode) {
  fz_context* ctx = mupdf::structureContext();
  pdf_document* opened = mupdf::openPdfBytes(ctx, bytes);
  if (opened == nullptr) mupdf::raiseCaught(ctx, Error::Kind::Parse, "cannot open the PDF");
  std::unique_ptr<MupdfDocument> document(new MupdfDocument(opened, bytes));
  const int encrypted = hasEncryption(ctx, opened);
  if (encrypted < 0) mupdf::raiseCaught(ctx, Error::Kind::Parse, "cannot read the trailer");
  document->encrypted_ = encrypted == 1;
  if (document->encrypted_ && mode == LoadMode::Strict) {
    throw Error(Error::Kind::Encrypted, "the document is encrypted");
  }
  // An encrypted document goes to qpdf, which can keep its encryption; its tree is not read.
  if (!document->encrypted_) document->tree_ = readPageTree(ctx, opened);
  document->version_ = documentVersion(ctx, opened);
  return document;
}

MupdfDocument::~MupdfDocument() {
  try {
    fz_context* ctx = mupdf::structureContext();
    releasePageTree(ctx, tree_);
    pdf_drop_document(ctx, doc_);
  } catch (const Error&) {
    // No context for this thread: leaking beats crashing in a destructor.
  }
}

int MupdfDocument::objectCount() const { return xrefLength(mupdf::structureContext(), doc_); }

const TreePage& MupdfDocument::page(int index) const {
  if (index < 0 || index >= pageCount()) {
    throw Error(Error::Kind::InvalidArgument, "page " + std::to_string(index) +
                                                  " is outside a document of " +
                                                  std::to_string(pageCount()) + " pages");
  }
  return tree_.pages[static_cast<std::size_t>(index)];
}

int MupdfDocument::currentRotation(const TreePage& page) const {
  fz_context* ctx = mupdf::structureContext();
  int rotation = 0;
  if (!readRotation(ctx, &page, &rotation)) {
    mupdf::raiseCaught(ctx, Error::Kind::Parse, "cannot read the page's rotation");
  }
  return rotation;
}

}  // namespace pv::pdf
