#include "pdf/page_copier.h"

#include <algorithm>

#include "pdf/object_body.h"
#include "pv/assembly.h"
#include "pv/error.h"

namespace pv::pdf {
namespace {

// In a source's number map: a page of the source that is not among the copies.
constexpr int kLeftBehind = -1;

// One source's side of the copy. Plain C: it is used inside fz_try.
struct CopyState {
  pdf_document* src;
  pdf_document* dst;
  int length;         // object numbers in the source
  int* map;           // source number → the copy's number; 0 while not copied
  int* pending;       // source numbers given a number in the copy but not filled in yet
  int pendingCount;
  int pendingDone;
};

pdf_obj* copyValue(fz_context* ctx, CopyState* s, pdf_obj* value, int depth, int streamDict);

// A reference in the copy to the source's object `num`, numbering it on first sight. The
// object itself is filled in later from the pending list, so long chains of references cost no
// stack.
pdf_obj* copyReference(fz_context* ctx, CopyState* s, pdf_obj* value) {
  const int num = pdf_to_num(ctx, value);
  if (num <= 0 || num >= s->length) return PDF_NULL;
  int mapped = s->map[num];
  if (mapped == kLeftBehind) return PDF_NULL;
  if (mapped == 0) {
    mapped = pdf_create_object(ctx, s->dst);
    s->map[num] = mapped;
    s->pending[s->pendingCount++] = num;
  }
  return pdf_new_indirect(ctx, s->dst, mapped, 0);
}

pdf_obj* copyArray(fz_context* ctx, CopyState* s, pdf_obj* value, int depth) {
  const int n = pdf_array_len(ctx, value);
  pdf_obj* copy = pdf_new_array(ctx, s->dst, std::max(n, 1));
  fz_try(ctx) {
    for (int i = 0; i < n; ++i) {
      pdf_array_push_drop(ctx, copy, copyValue(ctx, s, pdf_array_get(ctx, value, i), depth + 1, 0));
    }
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, copy);
    fz_rethrow(ctx);
  }
  return copy;
}

pdf_obj* copyDict(fz_context* ctx, CopyState* s, pdf_obj* value, int depth, int streamDict) {
  const int n = pdf_dict_len(ctx, value);
  pdf_obj* copy = pdf_new_dict(ctx, s->dst, std::max(n, 1));
  fz_try(ctx) {
    for (int i = 0; i < n; ++i) {
      pdf_obj* key = pdf_dict_get_key(ctx, value, i);
      // The writer sets a stream's length from its data; an indirect one would be copied for
      // nothing.
      if (streamDict && pdf_name_eq(ctx, key, PDF_NAME(Length))) continue;
      pdf_dict_put_drop(ctx, copy, key, copyValue(ctx, s, pdf_dict_get_val(ctx, value, i), depth + 1, 0));
    }
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, copy);
    fz_rethrow(ctx);
  }
  return copy;
}

pdf_obj* copyValue(fz_context* ctx, CopyState* s, pdf_obj* value, int depth, int streamDict) {
  if (pdf_is_indirect(ctx, value)) return copyReference(ctx, s, value);
  if (depth > kMaxNesting) fz_throw(ctx, FZ_ERROR_SYNTAX, "objects nest too deep");
  if (pdf_is_array(ctx, value)) return copyArray(ctx, s, value, depth);
  if (pdf_is_dict(ctx, value)) return copyDict(ctx, s, value, depth, streamDict);
  // Numbers, strings, names and the like belong to no document and can be shared.
  return pdf_keep_obj(ctx, value);
}

void copyStreamData(fz_context* ctx, CopyState* s, int num) {
  fz_buffer* raw = pdf_load_raw_stream_number(ctx, s->src, num);
  pdf_obj* ref = nullptr;
  fz_var(ref);
  fz_try(ctx) {
    ref = pdf_new_indirect(ctx, s->dst, s->map[num], 0);
    // Raw bytes, filters kept: copying never decodes or recompresses a stream.
    pdf_update_stream(ctx, s->dst, ref, raw, 1);
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, ref);
    fz_drop_buffer(ctx, raw);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// Fills in every object numbered but not yet copied, and whatever those lead to.
void copyPending(fz_context* ctx, CopyState* s) {
  while (s->pendingDone < s->pendingCount) {
    const int num = s->pending[s->pendingDone++];
    int isStream = 0, gen = 0;
    pdf_obj* body = objectBody(ctx, s->src, num, &isStream, &gen);
    if (body == nullptr) continue;
    pdf_obj* copy = copyValue(ctx, s, body, 0, isStream);
    fz_try(ctx) { pdf_update_object(ctx, s->dst, s->map[num], copy); }
    fz_always(ctx) { pdf_drop_obj(ctx, copy); }
    fz_catch(ctx) { fz_rethrow(ctx); }
    if (isStream) copyStreamData(ctx, s, num);
  }
}

// One page of the result, decided before any copying starts.
struct PlannedPage {
  CopyState* state;
  const TreePage* page;
  int rotation;
  int keepRotate;  // the page had a /Rotate of its own or inherited, so it keeps one
  int num;         // its number in the copy
};

void copyPage(fz_context* ctx, const PlannedPage* planned, pdf_obj* parent) {
  CopyState* s = planned->state;
  const TreePage* page = planned->page;
  const int n = pdf_dict_len(ctx, page->dict);
  pdf_obj* dict = pdf_new_dict(ctx, s->dst, n + kInheritedCount);
  fz_try(ctx) {
    for (int i = 0; i < n; ++i) {
      pdf_obj* key = pdf_dict_get_key(ctx, page->dict, i);
      if (pdf_name_eq(ctx, key, PDF_NAME(Parent)) || pdf_name_eq(ctx, key, PDF_NAME(Rotate))) continue;
      pdf_dict_put_drop(ctx, dict, key, copyValue(ctx, s, pdf_dict_get_val(ctx, page->dict, i), 1, 0));
    }
    for (int k = 0; k < kInheritedCount; ++k) {
      if (k == kInheritedRotate || page->inherited[k] == nullptr) continue;
      if (pdf_dict_get(ctx, page->dict, inheritedKey(k)) != nullptr) continue;
      pdf_dict_put_drop(ctx, dict, inheritedKey(k), copyValue(ctx, s, page->inherited[k], 1, 0));
    }
    if (planned->rotation != 0 || planned->keepRotate) {
      pdf_dict_put_int(ctx, dict, PDF_NAME(Rotate), planned->rotation);
    }
    pdf_dict_put(ctx, dict, PDF_NAME(Parent), parent);
    pdf_update_object(ctx, s->dst, planned->num, dict);
    copyPending(ctx, s);
  }
  fz_always(ctx) { pdf_drop_obj(ctx, dict); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// 1 when every page was copied into `dst`'s page tree, 0 when MuPDF raised.
int copyAll(fz_context* ctx, pdf_document* dst, PlannedPage* planned, int count) {
  pdf_obj* kids = nullptr;
  fz_var(kids);
  fz_try(ctx) {
    // Every copy is numbered first, so that a reference to a page copied later already has
    // somewhere to lead.
    for (int i = 0; i < count; ++i) {
      planned[i].num = pdf_create_object(ctx, dst);
      const int source = planned[i].page->num;
      CopyState* s = planned[i].state;
      if (source > 0 && source < s->length && s->map[source] == kLeftBehind) {
        s->map[source] = planned[i].num;
      }
    }
    pdf_obj* tree = pdf_dict_getp(ctx, pdf_trailer(ctx, dst), "Root/Pages");
    kids = pdf_new_array(ctx, dst, std::max(count, 1));
    for (int i = 0; i < count; ++i) {
      copyPage(ctx, &planned[i], tree);
      pdf_array_push_drop(ctx, kids, pdf_new_indirect(ctx, dst, planned[i].num, 0));
    }
    pdf_dict_put(ctx, tree, PDF_NAME(Kids), kids);
    pdf_dict_put_int(ctx, tree, PDF_NAME(Count), count);
  }
  fz_always(ctx) { pdf_drop_obj(ctx, kids); }
  fz_catch(ctx) { return 0; }
  return 1;
}

}  // namespace

std::unique_ptr<MupdfDocument> copyPages(const std::vector<PageCopy>& pages) {
  fz_context* ctx = mupdf::threadContext();
  auto result = MupdfDocument::create();

  // Everything that can raise a C++ error is settled before MuPDF's error handling starts.
  std::vector<const MupdfDocument*> sources;
  for (const auto& copy : pages) {
    if (std::find(sources.begin(), sources.end(), copy.source) == sources.end()) {
      sources.push_back(copy.source);
    }
  }
  std::vector<std::vector<int>> maps(sources.size());
  std::vector<std::vector<int>> pending(sources.size());
  std::vector<CopyState> states(sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) {
    pdf_document* src = sources[i]->get();
    const int length = pdf_xref_len(ctx, src);
    maps[i].assign(static_cast<std::size_t>(length) + 1, 0);
    pending[i].resize(static_cast<std::size_t>(length) + 1);
    for (const auto& page : sources[i]->pages()) {
      if (page.num > 0 && page.num < length) maps[i][static_cast<std::size_t>(page.num)] = kLeftBehind;
    }
    states[i] = {src, result->get(), length, maps[i].data(), pending[i].data(), 0, 0};
    result->requireVersion(sources[i]->version());
  }
  std::vector<PlannedPage> planned;
  planned.reserve(pages.size());
  for (const auto& copy : pages) {
    const TreePage& page = copy.source->page(copy.pageIndex);
    const auto source = std::find(sources.begin(), sources.end(), copy.source) - sources.begin();
    const bool hadRotate = pdf_dict_get(ctx, page.dict, PDF_NAME(Rotate)) != nullptr ||
                           page.inherited[kInheritedRotate] != nullptr;
    planned.push_back({&states[static_cast<std::size_t>(source)], &page,
                       addRotation(copy.source->currentRotation(page), copy.addedRotation),
                       hadRotate ? 1 : 0, 0});
  }

  if (!copyAll(ctx, result->get(), planned.data(), static_cast<int>(planned.size()))) {
    mupdf::raiseCaught(ctx, Error::Kind::Parse, "cannot copy the pages");
  }
  result->readPageTree();
  return result;
}

}  // namespace pv::pdf
