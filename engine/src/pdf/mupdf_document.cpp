#include "pdf/mupdf_document.h"

#include <string>

#include "pdf/objstm_writer.h"
#include "pdf/page_tree.h"
#include "pv/error.h"

namespace pv::pdf {
namespace {

// Pages gathered while the tree is walked; plain C, as it grows inside fz_try.
struct PageList {
  TreePage* pages;
  int size;
  int capacity;
};

// Keeps what the page refers to, since MuPDF frees every object it read when a damaged object
// makes it repair the file; MupdfDocument drops them again.
void addPage(fz_context* ctx, PageList* list, int num, pdf_obj* dict, pdf_obj* const* inherited) {
  if (list->size == list->capacity) {
    const int grown = list->capacity < 64 ? 64 : list->capacity * 2;
    list->pages = fz_realloc_array(ctx, list->pages, grown, TreePage);
    list->capacity = grown;
  }
  TreePage& page = list->pages[list->size++];
  page.num = num;
  page.dict = pdf_keep_obj(ctx, dict);
  for (int k = 0; k < kInheritedCount; ++k) page.inherited[k] = pdf_keep_obj(ctx, inherited[k]);
}

void dropPage(fz_context* ctx, TreePage& page) {
  pdf_drop_obj(ctx, page.dict);
  for (auto* value : page.inherited) pdf_drop_obj(ctx, value);
}

// Walks the tree from the top, handing each inner node's inheritable values down, so that a
// page inherits from the tree it is found in whatever its own /Parent says. A page may appear
// twice; an inner node reached twice (a cycle or a shared subtree) or nesting past
// kMaxPageTreeDepth means the tree cannot be trusted.
void walkTree(fz_context* ctx, pdf_obj* node, pdf_obj* const* inherited, int depth,
              unsigned char* seen, int seenLength, PageList* list) {
  if (depth > 0 && !isInnerNode(ctx, node)) {
    pdf_obj* dict = pdf_resolve_indirect(ctx, node);
    // Something in /Kids that is neither a node nor a page is not a page.
    if (!pdf_is_dict(ctx, dict)) return;
    addPage(ctx, list, pdf_is_indirect(ctx, node) ? pdf_to_num(ctx, node) : 0, dict, inherited);
    return;
  }
  if (depth > kMaxPageTreeDepth) fz_throw(ctx, FZ_ERROR_SYNTAX, "the page tree nests too deep");
  if (pdf_is_indirect(ctx, node)) {
    const int num = pdf_to_num(ctx, node);
    if (num > 0 && num < seenLength) {
      if (seen[num]) fz_throw(ctx, FZ_ERROR_SYNTAX, "the page tree reaches a node twice");
      seen[num] = 1;
    }
  }
  // Held while its kids are walked: reading a damaged kid may make MuPDF repair the file and
  // free the objects it read before.
  pdf_obj* held = pdf_keep_obj(ctx, pdf_resolve_indirect(ctx, node));
  fz_try(ctx) {
    pdf_obj* passed[kInheritedCount];
    for (int k = 0; k < kInheritedCount; ++k) {
      pdf_obj* own = pdf_dict_get(ctx, held, inheritedKey(k));
      passed[k] = own != nullptr ? own : inherited[k];
    }
    pdf_obj* kids = pdf_dict_get(ctx, held, PDF_NAME(Kids));
    const int count = pdf_array_len(ctx, kids);
    for (int i = 0; i < count; ++i) {
      walkTree(ctx, pdf_array_get(ctx, kids, i), passed, depth + 1, seen, seenLength, list);
    }
  }
  fz_always(ctx) { pdf_drop_obj(ctx, held); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// 1 when the tree was read into `list`, 0 when the catalog has no page tree, -1 when MuPDF
// raised.
int readTree(fz_context* ctx, pdf_document* doc, PageList* list) {
  unsigned char* seen = nullptr;
  int result = -1;
  fz_var(seen);
  fz_var(result);
  fz_try(ctx) {
    pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
    if (!pdf_is_dict(ctx, root)) {
      result = 0;
    } else {
      const int length = pdf_xref_len(ctx, doc);
      seen = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(length) + 1, 1));
      pdf_obj* none[kInheritedCount] = {};
      walkTree(ctx, root, none, 0, seen, length, list);
      result = 1;
    }
  }
  fz_always(ctx) { fz_free(ctx, seen); }
  fz_catch(ctx) { result = -1; }
  return result;
}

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

// The page's /Rotate, or the one it inherits; 0 when there is none or it is not a number.
int readRotation(fz_context* ctx, const TreePage* page, int* rotation) {
  fz_try(ctx) {
    pdf_obj* own = pdf_dict_get(ctx, page->dict, PDF_NAME(Rotate));
    *rotation = pdf_to_int(ctx, own != nullptr ? own : page->inherited[kInheritedRotate]);
  }
  fz_catch(ctx) { return 0; }
  return 1;
}

int setRotate(fz_context* ctx, pdf_obj* page, int rotation) {
  fz_try(ctx) { pdf_dict_put_int(ctx, page, PDF_NAME(Rotate), rotation); }
  fz_catch(ctx) { return 0; }
  return 1;
}

// Rule 2 on MuPDF's objects; 0 when MuPDF raised.
int stamp(fz_context* ctx, pdf_document* doc, const char* producer, const char* now) {
  fz_try(ctx) {
    pdf_obj* trailer = pdf_trailer(ctx, doc);
    pdf_obj* info = pdf_dict_get(ctx, trailer, PDF_NAME(Info));
    if (!pdf_is_dict(ctx, info)) {
      info = pdf_add_new_dict(ctx, doc, 4);
      pdf_dict_put_drop(ctx, trailer, PDF_NAME(Info), info);
    }
    pdf_dict_put_text_string(ctx, info, PDF_NAME(Producer), producer);
    pdf_dict_put_string(ctx, info, PDF_NAME(ModDate), now, strlen(now));
    if (pdf_dict_get(ctx, info, PDF_NAME(Creator)) == nullptr) {
      pdf_dict_put_text_string(ctx, info, PDF_NAME(Creator), producer);
    }
    if (pdf_dict_get(ctx, info, PDF_NAME(CreationDate)) == nullptr) {
      pdf_dict_put_string(ctx, info, PDF_NAME(CreationDate), now, strlen(now));
    }
  }
  fz_catch(ctx) { return 0; }
  return 1;
}

int addBlankPage(fz_context* ctx, pdf_document* doc) {
  fz_buffer* empty = nullptr;
  pdf_obj* page = nullptr;
  fz_var(empty);
  fz_var(page);
  fz_try(ctx) {
    pdf_obj* pages = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
    empty = fz_new_buffer(ctx, 0);
    page = pdf_new_dict(ctx, doc, 5);
    pdf_dict_put(ctx, page, PDF_NAME(Type), PDF_NAME(Page));
    pdf_dict_put_rect(ctx, page, PDF_NAME(MediaBox), fz_make_rect(0, 0, static_cast<float>(kBlankPageWidth), static_cast<float>(kBlankPageHeight)));
    pdf_dict_put_dict(ctx, page, PDF_NAME(Resources), 0);
    pdf_dict_put_drop(ctx, page, PDF_NAME(Contents), pdf_add_stream(ctx, doc, empty, nullptr, 0));
    pdf_dict_put(ctx, page, PDF_NAME(Parent), pages);
    pdf_obj* kids = pdf_dict_put_array(ctx, pages, PDF_NAME(Kids), 1);
    pdf_array_push_drop(ctx, kids, pdf_add_object(ctx, doc, page));
    pdf_dict_put_int(ctx, pages, PDF_NAME(Count), 1);
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, empty);
    pdf_drop_obj(ctx, page);
  }
  fz_catch(ctx) { return 0; }
  return 1;
}

}  // namespace

pdf_obj* inheritedKey(int which) {
  static pdf_obj* const keys[kInheritedCount] = {PDF_NAME(Resources), PDF_NAME(MediaBox),
                                                 PDF_NAME(CropBox), PDF_NAME(Rotate)};
  return keys[which];
}

std::unique_ptr<MupdfDocument> MupdfDocument::open(ByteView bytes, LoadMode mode) {
  fz_context* ctx = mupdf::structureContext();
  pdf_document* opened = mupdf::openPdfBytes(ctx, bytes);
  if (opened == nullptr) mupdf::raiseCaught(ctx, Error::Kind::Parse, "cannot open the PDF");
  std::unique_ptr<MupdfDocument> document(new MupdfDocument(opened));
  const int encrypted = hasEncryption(ctx, opened);
  if (encrypted < 0) mupdf::raiseCaught(ctx, Error::Kind::Parse, "cannot read the trailer");
  document->encrypted_ = encrypted == 1;
  if (document->encrypted_ && mode == LoadMode::Strict) {
    throw Error(Error::Kind::Encrypted, "the document is encrypted");
  }
  // An encrypted document goes to qpdf, which can keep its encryption; its tree is not read.
  if (!document->encrypted_) document->readPageTree();
  document->version_ = documentVersion(ctx, opened);
  return document;
}

MupdfDocument::~MupdfDocument() {
  try {
    fz_context* ctx = mupdf::structureContext();
    for (auto& page : pages_) dropPage(ctx, page);
    pdf_drop_document(ctx, doc_);
  } catch (const Error&) {
    // No context for this thread: leaking beats crashing in a destructor.
  }
}

void MupdfDocument::readPageTree() {
  fz_context* ctx = mupdf::structureContext();
  const bool repairedBefore = doc_->repair_attempted != 0;
  PageList list{nullptr, 0, 0};
  int read = readTree(ctx, doc_, &list);
  // A damaged page made MuPDF repair the file on the way: the pages read before it are stale
  // copies now. Repair happens once, so a second walk reads the repaired file throughout.
  if (!repairedBefore && doc_->repair_attempted != 0) {
    for (int i = 0; i < list.size; ++i) dropPage(ctx, list.pages[i]);
    list.size = 0;
    read = readTree(ctx, doc_, &list);
  }
  for (auto& page : pages_) dropPage(ctx, page);
  pages_.assign(list.pages, list.pages + list.size);
  fz_free(ctx, list.pages);
  if (read < 0) mupdf::raiseCaught(ctx, Error::Kind::Parse, "cannot read the page tree");
  // Repair salvages a catalog from almost any bytes that look a little like PDF; without a
  // page tree it is not a document.
  if (read == 0) throw Error(Error::Kind::Parse, "the PDF has no page tree");
}

const TreePage& MupdfDocument::page(int index) const {
  if (index < 0 || index >= pageCount()) {
    throw Error(Error::Kind::InvalidArgument, "page " + std::to_string(index) +
                                                  " is outside a document of " +
                                                  std::to_string(pageCount()) + " pages");
  }
  return pages_[static_cast<std::size_t>(index)];
}

void MupdfDocument::prepareForChanges() {
  const bool repairedBefore = doc_->repair_attempted != 0;
  readReachableObjects(doc_);
  if (!repairedBefore && doc_->repair_attempted != 0) readPageTree();
}

int MupdfDocument::currentRotation(const TreePage& page) const {
  fz_context* ctx = mupdf::structureContext();
  int rotation = 0;
  if (!readRotation(ctx, &page, &rotation)) {
    mupdf::raiseCaught(ctx, Error::Kind::Parse, "cannot read the page's rotation");
  }
  return rotation;
}

void MupdfDocument::setRotation(int index, int rotation) {
  fz_context* ctx = mupdf::structureContext();
  if (!setRotate(ctx, page(index).dict, rotation)) {
    mupdf::raiseCaught(ctx, Error::Kind::Internal, "cannot turn the page");
  }
}

void MupdfDocument::stampInformation() {
  fz_context* ctx = mupdf::structureContext();
  const std::string now = pdfDateNow();
  if (!stamp(ctx, doc_, kProducer, now.c_str())) {
    mupdf::raiseCaught(ctx, Error::Kind::Parse, "cannot stamp the information dictionary");
  }
}

Bytes MupdfDocument::save() {
  fz_context* ctx = mupdf::structureContext();
  if (pages_.empty()) {
    if (!addBlankPage(ctx, doc_)) mupdf::raiseCaught(ctx, Error::Kind::Parse, "cannot add a page");
  }
  WriteSettings settings;
  settings.version = version_;
  settings.freshId = newFileId();
  return writeWithObjectStreams(doc_, settings);
}

}  // namespace pv::pdf
