#pragma once

#include "mupdf/context.h"

namespace pv::pdf {

// A page tree can nest this deep before we stop trusting it; real trees are a few levels deep.
inline constexpr int kMaxPageTreeDepth = 64;

// How MuPDF's page lookup tells an inner node of the page tree from a page; every walk of the
// tree uses it, so that all of them number the pages alike.
inline int isInnerNode(fz_context* ctx, pdf_obj* node) {
  pdf_obj* type = pdf_dict_get(ctx, node, PDF_NAME(Type));
  if (type != nullptr) return pdf_name_eq(ctx, type, PDF_NAME(Pages));
  return pdf_dict_get(ctx, node, PDF_NAME(Kids)) != nullptr &&
         pdf_dict_get(ctx, node, PDF_NAME(MediaBox)) == nullptr;
}

}  // namespace pv::pdf
