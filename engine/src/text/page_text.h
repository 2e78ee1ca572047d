#pragma once

#include <optional>

#include "mupdf/context.h"
#include "pv/text.h"
#include "render/pdf_document.h"

namespace pv::text {

// Which drawing of a page goes into its structured text: everything the page shows, its
// annotations and form fields included (what find should find), or only the page's own content
// (what retyping can change).
enum class PagePart { Everything, ContentOnly };

// Page `index` as MuPDF's structured text. Null when MuPDF raised (the error is left on `ctx`).
fz_stext_page* readStructuredText(fz_context* ctx, fz_document* doc, int index,
                                  const fz_stext_options* options, fz_cookie* cookie, PagePart part);

// One page's text at the scale that makes the page `width` pixels wide, as extractText reads
// each page. Nothing when MuPDF raised (the error is left on `ctx`) or `cookie` stopped it
// early; the caller holds the document to itself.
std::optional<PageText> readPageTextAt(fz_context* ctx, const mupdf::PdfDocument& doc, int index,
                                       int width, fz_cookie* cookie);

}  // namespace pv::text
