#pragma once

#include "mupdf/context.h"

namespace pv::pdf {

// Real files nest a handful of levels; far deeper nesting is hostile and would exhaust the
// stack of every walk over an object.
inline constexpr int kMaxNesting = 500;

// Object `num`'s value, or null when it is free, missing or too damaged to read: such an object
// is left out of what we write, and references to it read as null, as they do in the source.
// Sets whether it is a stream and its generation. Raises only when memory runs out.
//
// The value comes with a reference the caller drops: reading a damaged object later may make
// MuPDF repair the file, which frees every object it had read until then.
inline pdf_obj* objectBody(fz_context* ctx, pdf_document* doc, int num, int* isStream, int* gen) {
  pdf_obj* body = nullptr;
  fz_var(body);
  fz_try(ctx) {
    pdf_xref_entry* entry = pdf_cache_object(ctx, doc, num);
    body = entry->obj;
    *isStream = entry->stm_ofs != 0 || entry->stm_buf != nullptr;
    *gen = entry->type == 'n' ? entry->gen : 0;
  }
  fz_catch(ctx) {
    if (fz_caught(ctx) == FZ_ERROR_MEMORY) fz_rethrow(ctx);
    body = nullptr;
  }
  if (body == nullptr || (!pdf_is_indirect(ctx, body) && pdf_is_null(ctx, body))) return nullptr;
  return pdf_keep_obj(ctx, body);
}

}  // namespace pv::pdf
