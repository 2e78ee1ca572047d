#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "commands/blob_store.h"
#include "commands/command_set.h"
#include "pv/text.h"

namespace pv::engine_service {

// Sends a host event to the page; callable from any thread.
using Emit = std::function<void(const std::string& event, const nlohmann::json& payload)>;

// The engine's operations as page commands: PDFs in and out as blob ids, every call on the
// engine pool, one file per engine family. A failure names its kind (Reply::failure, with the
// engine's error kind and its cause) so the page can tell a missing password, a wrong one or a
// timeout from damage, and choose the sentence the user sees.
//   renderer_open {id, baseWidth, password?} → {handle, sizes: [{pages, wPx, hPx, wPt, hPt}]}
//   renderer_render {handle, page, width} → PNG bytes      renderer_destroy {handle}
//   renderer_links {handle, page} → [{rect, targetPage, targetY?, uri}]
//   renderer_text {handle, page, width} → one page as pdf_extract_text gives it
//   renderer_navigation {handle} → {outline: [{title, depth, page, uri, open}], pageLabels}
//   pdf_count_pages {id}   pdf_merge {ids}   pdf_extract_pages {id, indices}
//   pdf_reverse_pages {id}   pdf_rebuild_pages {ids, refs}   pdf_rotate_all_pages {id, angle}
//   pdf_render_all_pages {id, width}   pdf_first_page_preview {id, width, timeLimitMs}
//   pdf_content_bounds {id, width, taskId} (progress as "pdf-progress" events)
//   pdf_extract_text {id, width, password?}   pdf_find_text {id, term, password?}
//   pdf_is_xfa {id}   pdf_form_field_count {id}
//   pdf_apply_markup {id, records} (records as parseMarkupRecords reads them) → blob
//   pdf_apply_text_edits {id, records, fonts} (as parseTextEditRecords and parseLayoutFonts
//     read them) → blob
//   pdf_redact_pages {id, boxes: [{page, nx, ny, nw, nh}]} → blob
//   pdf_verify_redaction {id, boxes} → {passed, spans}
// Text extraction and find stop after `textTimeLimitMs` (0: never); a find stops the earlier one
// still running on the same document, and a document whose text ran out of time fails at once.
void addEngineCommands(CommandSet& set, BlobStore& blobs, Emit emit,
                       int textTimeLimitMs = kTextTimeLimitMs);

}  // namespace pv::engine_service
