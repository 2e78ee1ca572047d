#include "pdf/page_tree.h"

namespace pv::pdf {
namespace {

// Pages gathered while the tree is walked; plain C, as it grows inside fz_try.
struct Walk {
  TreePage* pages;
  int size;
  int capacity;
  int* inner;
  int innerSize;
  int innerCapacity;
  unsigned char* seen;
  int seenLength;
};

// Keeps what the page refers to, since MuPDF frees every object it read when a damaged object
// makes it repair the file.
void addPage(fz_context* ctx, Walk* w, int num, pdf_obj* dict, pdf_obj* const* inherited,
             const int* inheritedFrom) {
  if (w->size == w->capacity) {
    const int grown = w->capacity < 64 ? 64 : w->capacity * 2;
    w->pages = fz_realloc_array(ctx, w->pages, grown, TreePage);
    w->capacity = grown;
  }
  TreePage& page = w->pages[w->size++];
  page.num = num;
  page.dict = pdf_is_dict(ctx, dict) ? pdf_keep_obj(ctx, dict) : nullptr;
  for (int k = 0; k < kInheritedCount; ++k) {
    page.inherited[k] = pdf_keep_obj(ctx, inherited[k]);
    page.inheritedFrom[k] = inheritedFrom[k];
  }
}

void addInner(fz_context* ctx, Walk* w, int num) {
  if (w->innerSize == w->innerCapacity) {
    const int grown = w->innerCapacity < 16 ? 16 : w->innerCapacity * 2;
    w->inner = fz_realloc_array(ctx, w->inner, grown, int);
    w->innerCapacity = grown;
  }
  w->inner[w->innerSize++] = num;
}

void dropPage(fz_context* ctx, TreePage& page) {
  pdf_drop_obj(ctx, page.dict);
  for (auto* value : page.inherited) pdf_drop_obj(ctx, value);
}

void walkTree(fz_context* ctx, pdf_obj* node, pdf_obj* const* inherited, const int* inheritedFrom,
              int depth, Walk* w) {
  if (depth > 0 && !isInnerNode(ctx, node)) {
    pdf_obj* dict = pdf_resolve_indirect(ctx, node);
    addPage(ctx, w, pdf_is_indirect(ctx, node) ? pdf_to_num(ctx, node) : 0, dict, inherited,
            inheritedFrom);
    return;
  }
  if (depth > kMaxPageTreeDepth) fz_throw(ctx, FZ_ERROR_SYNTAX, "the page tree nests too deep");
  const int num = pdf_is_indirect(ctx, node) ? pdf_to_num(ctx, node) : 0;
  if (num > 0 && num < w->seenLength) {
    if (w->seen[num]) fz_throw(ctx, FZ_ERROR_SYNTAX, "the page tree reaches a node twice");
    w->seen[num] = 1;
    addInner(ctx, w, num);
  }
  // Held while its kids are walked: reading a damaged kid may make MuPDF repair the file and
  // free the objects it read before.
  pdf_obj* held = pdf_keep_obj(ctx, pdf_resolve_indirect(ctx, node));
  fz_try(ctx) {
    pdf_obj* passed[kInheritedCount];
    int passedFrom[kInheritedCount];
    for (int k = 0; k < kInheritedCount; ++k) {
      pdf_obj* own = pdf_dict_get(ctx, held, inheritedKey(k));
      passed[k] = own != nullptr ? own : inherited[k];
      passedFrom[k] = own != nullptr ? num : inheritedFrom[k];
    }
    pdf_obj* kids = pdf_dict_get(ctx, held, PDF_NAME(Kids));
    const int count = pdf_array_len(ctx, kids);
    for (int i = 0; i < count; ++i) {
      walkTree(ctx, pdf_array_get(ctx, kids, i), passed, passedFrom, depth + 1, w);
    }
  }
  fz_always(ctx) { pdf_drop_obj(ctx, held); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// 1 when the tree was read, 0 when the catalog has no page tree, -1 when MuPDF raised.
int walk(fz_context* ctx, pdf_document* doc, Walk* w) {
  int result = -1;
  fz_var(result);
  fz_try(ctx) {
    pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
    if (!pdf_is_dict(ctx, root)) {
      result = 0;
    } else {
      w->seenLength = pdf_xref_len(ctx, doc);
      w->seen = static_cast<unsigned char*>(fz_calloc(ctx, static_cast<size_t>(w->seenLength) + 1, 1));
      pdf_obj* none[kInheritedCount] = {};
      int noneFrom[kInheritedCount] = {};
      walkTree(ctx, root, none, noneFrom, 0, w);
      result = 1;
    }
  }
  fz_catch(ctx) { result = -1; }
  return result;
}

void releaseWalk(fz_context* ctx, Walk* w) {
  for (int i = 0; i < w->size; ++i) dropPage(ctx, w->pages[i]);
  fz_free(ctx, w->pages);
  fz_free(ctx, w->inner);
  fz_free(ctx, w->seen);
  *w = Walk{};
}

}  // namespace

pdf_obj* inheritedKey(int which) {
  static pdf_obj* const keys[kInheritedCount] = {PDF_NAME(Resources), PDF_NAME(MediaBox),
                                                 PDF_NAME(CropBox), PDF_NAME(Rotate)};
  return keys[which];
}

int isInnerNode(fz_context* ctx, pdf_obj* node) {
  pdf_obj* type = pdf_dict_get(ctx, node, PDF_NAME(Type));
  if (type != nullptr) return pdf_name_eq(ctx, type, PDF_NAME(Pages));
  return pdf_dict_get(ctx, node, PDF_NAME(Kids)) != nullptr &&
         pdf_dict_get(ctx, node, PDF_NAME(MediaBox)) == nullptr;
}

PageTree readPageTree(fz_context* ctx, pdf_document* doc) {
  const bool repairedBefore = doc->repair_attempted != 0;
  Walk w{};
  int read = walk(ctx, doc, &w);
  // A damaged object made MuPDF repair the file on the way: what was read before it is stale.
  // Repair happens once, so a second walk reads the repaired file throughout.
  if (!repairedBefore && doc->repair_attempted != 0) {
    releaseWalk(ctx, &w);
    read = walk(ctx, doc, &w);
  }
  if (read < 0) {
    releaseWalk(ctx, &w);
    mupdf::raiseCaught(ctx, Error::Kind::Parse, "cannot read the page tree");
  }
  PageTree tree;
  tree.pages.assign(w.pages, w.pages + w.size);
  tree.innerNodes.assign(w.inner, w.inner + w.innerSize);
  // The pages' references now belong to `tree`.
  w.size = 0;
  releaseWalk(ctx, &w);
  // Repair salvages a catalog from almost any bytes that look a little like PDF; without a
  // page tree it is not a document.
  if (read == 0) throw Error(Error::Kind::Parse, "the PDF has no page tree");
  return tree;
}

void releasePageTree(fz_context* ctx, PageTree& tree) {
  for (auto& page : tree.pages) dropPage(ctx, page);
  tree.pages.clear();
}

}  // namespace pv::pdf
