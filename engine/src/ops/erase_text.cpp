#include "ops/erase_text.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "mupdf/context.h"
#include "pv/error.h"

namespace pv::ops {
namespace {

// What the character filter of one page needs: from user space to the page as shown, and the
// boxes there.
struct PageBoxes {
  fz_matrix toShown;
  fz_point origin;
  const std::vector<ShownBox>* boxes;
};

int insideABox(fz_context*, void* opaque, int*, int, fz_matrix trm, fz_matrix ctm, fz_rect cell) {
  const auto* page = static_cast<const PageBoxes*>(opaque);
  const fz_rect shown = fz_transform_rect(cell, fz_concat(fz_concat(trm, ctm), page->toShown));
  const double x = (shown.x0 + shown.x1) / 2 - page->origin.x;
  const double y = (shown.y0 + shown.y1) / 2 - page->origin.y;
  for (const ShownBox& box : *page->boxes) {
    if (x >= box.x0 && x <= box.x1 && y >= box.top && y <= box.bottom) return 1;
  }
  return 0;
}

// Filters one page; 0 when MuPDF raised.
int filterPage(fz_context* ctx, pdf_document* doc, int index, const std::vector<ShownBox>* boxes) {
  pdf_page* page = nullptr;
  int done = 0;
  fz_var(page);
  fz_var(done);
  fz_try(ctx) {
    page = pdf_load_page(ctx, doc, index);
    PageBoxes state{};
    fz_rect mediabox;
    pdf_page_transform(ctx, page, &mediabox, &state.toShown);
    const fz_rect bounds = pdf_bound_page(ctx, page);
    state.origin = fz_make_point(bounds.x0, bounds.y0);
    state.boxes = boxes;
    pdf_filter_options options{};
    options.opaque = &state;
    options.text_filter = insideABox;
    options.sanitize = 1;
    options.recurse = 1;
    // A form may be drawn on other pages too: each page gets its own filtered copy.
    options.instance_forms = 1;
    pdf_filter_page_contents(ctx, doc, page, &options);
    done = 1;
  }
  fz_always(ctx) { fz_drop_page(ctx, reinterpret_cast<fz_page*>(page)); }
  fz_catch(ctx) { done = 0; }
  return done;
}

// A file of our own in the temporary folder, removed when it goes.
class TemporaryFile {
 public:
  TemporaryFile() {
    std::string name = (std::filesystem::temp_directory_path() / "pv-text-XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) throw Error(Error::Kind::Internal, "cannot make a temporary file");
    ::close(fd);
    path_ = name;
  }
  ~TemporaryFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The document written to `out`. When it can, MuPDF appends only what the filter changed (the
// pages' new content and resources) to the file as it was: every other object then reaches qpdf,
// which writes the result, exactly as the file spells it. MuPDF keeps numbers as floats, so its
// own printing of the whole file would round every real elsewhere (612.123456789 → 612.1235).
// Appending reads back what was written, which a memory buffer cannot do: it goes through a
// temporary file. A file MuPDF had to repair cannot be appended to; it is written whole, streams
// copied as they are. 0 when MuPDF raised.
int writeDocument(fz_context* ctx, pdf_document* doc, ByteView original, const char* scratch,
                  fz_buffer* out) {
  fz_output* stream = nullptr;
  fz_buffer* written = nullptr;
  int done = 0;
  fz_var(stream);
  fz_var(written);
  fz_var(done);
  fz_try(ctx) {
    pdf_write_options options = pdf_default_write_options;
    const bool append = !pdf_was_repaired(ctx, doc);
    if (append) {
      stream = fz_new_output_with_path(ctx, scratch, 0);
      options.do_incremental = 1;
      fz_write_data(ctx, stream, original.data(), original.size());
    } else {
      stream = fz_new_output_with_buffer(ctx, out);
    }
    pdf_write_document(ctx, doc, stream, &options);
    fz_close_output(ctx, stream);
    if (append) {
      written = fz_read_file(ctx, scratch);
      fz_append_buffer(ctx, out, written);
    }
    done = 1;
  }
  fz_always(ctx) {
    fz_drop_output(ctx, stream);
    fz_drop_buffer(ctx, written);
  }
  fz_catch(ctx) { done = 0; }
  return done;
}

// 1 when the trailer has an /Encrypt entry, 0 when not, -1 when MuPDF raised.
int encrypted(fz_context* ctx, pdf_document* doc) {
  int result = -1;
  fz_var(result);
  fz_try(ctx) { result = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Encrypt)) != nullptr; }
  fz_catch(ctx) { result = -1; }
  return result;
}

int pageCount(fz_context* ctx, pdf_document* doc) {
  int result = -1;
  fz_var(result);
  fz_try(ctx) { result = pdf_count_pages(ctx, doc); }
  fz_catch(ctx) { result = -1; }
  return result;
}

using DocumentHandle = mupdf::Handle<pdf_document, pdf_drop_document>;
using BufferHandle = mupdf::Handle<fz_buffer, fz_drop_buffer>;

BufferHandle newBuffer(fz_context* ctx) {
  fz_buffer* buffer = nullptr;
  fz_var(buffer);
  fz_try(ctx) { buffer = fz_new_buffer(ctx, 0); }
  fz_catch(ctx) { mupdf::raiseCaught(ctx, Error::Kind::Internal, "cannot make a buffer"); }
  return BufferHandle(buffer);
}

}  // namespace

Bytes eraseTextIn(ByteView pdf, const std::map<int, std::vector<ShownBox>>& boxes) {
  fz_context* ctx = mupdf::threadContext();
  DocumentHandle doc(mupdf::openPdfBytes(ctx, pdf));
  if (!doc) mupdf::raiseCaught(ctx, Error::Kind::Parse, "cannot open the document");
  const int locked = encrypted(ctx, doc.get());
  const int pages = pageCount(ctx, doc.get());
  if (locked < 0 || pages < 0) mupdf::raiseCaught(ctx, Error::Kind::Parse, "cannot read the document");
  if (locked > 0) throw Error(Error::Kind::Encrypted, "the document is encrypted");
  for (const auto& [index, onPage] : boxes) {
    if (index < 0 || index >= pages || onPage.empty()) continue;
    if (!filterPage(ctx, doc.get(), index, &onPage)) {
      mupdf::raiseCaught(ctx, Error::Kind::Parse,
                         "cannot take the old words out of page " + std::to_string(index + 1));
    }
  }
  BufferHandle out = newBuffer(ctx);
  const TemporaryFile scratch;
  if (!writeDocument(ctx, doc.get(), pdf, scratch.path().c_str(), out.get())) {
    mupdf::raiseCaught(ctx, Error::Kind::Parse, "cannot write the document");
  }
  return Bytes(out->data, out->data + out->len);
}

}  // namespace pv::ops
