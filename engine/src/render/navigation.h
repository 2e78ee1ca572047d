#pragma once

#include <vector>

#include "mupdf/context.h"
#include "pv/render.h"
#include "render/pdf_document.h"

namespace pv::render {

// What a reader needs to move around a document: links per page, the outline and the page
// labels. Each call reads the document, so the caller holds its turn with it. Positions come as
// fractions of the pages' displayed boxes.

// Raises Parse when the page cannot be read.
std::vector<PageLink> readPageLinks(fz_context* ctx, const mupdf::PdfDocument& doc,
                                    int pageIndex);

// Empty when the document has no outline or it cannot be read.
std::vector<OutlineEntry> readOutline(fz_context* ctx, fz_document* doc);

// Empty when the document has no /PageLabels or they cannot be read.
std::vector<PageLabelRange> readPageLabels(fz_context* ctx, fz_document* doc, int pageCount);

}  // namespace pv::render
