#pragma once

#include <optional>

#include "mupdf/context.h"
#include "pv/text.h"
#include "render/pdf_document.h"

namespace pv::text {

// One page's text at the scale that makes the page `width` pixels wide, as extractText reads
// each page. Nothing when MuPDF raised (the error is left on `ctx`) or `cookie` stopped it
// early; the caller holds the document to itself.
std::optional<PageText> readPageTextAt(fz_context* ctx, const mupdf::PdfDocument& doc, int index,
                                       int width, fz_cookie* cookie);

}  // namespace pv::text
