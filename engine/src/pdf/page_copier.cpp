#include "pdf/page_copier.h"

#include <algorithm>

#include "pdf/object_body.h"
#include "pdf/object_file.h"
#include "pv/assembly.h"
#include "pv/error.h"

namespace pv::pdf {
namespace {

// In a source's number map: a page of the source that is not among the copies.
constexpr int kLeftBehind = -1;

// The new file's own objects come first; copied objects are numbered as they are found.
constexpr int kCatalogNum = 1;
constexpr int kTreeNum = 2;
constexpr int kInfoNum = 3;
constexpr int kFirstPageNum = 4;

// Everything below runs inside fz_try: plain C, memory from MuPDF's allocator.

struct Source {
  pdf_document* doc;
  int length;  // object numbers in the source
  int* map;    // source number → number in the new file; 0 while not found yet
};

struct Pending {
  int source;
  int num;
};

// One page of the result, settled before writing starts.
struct PlannedPage {
  int source;
  const TreePage* page;
  int rotation;
  int keepRotate;  // the page had a /Rotate of its own or inherited, so it keeps one
};

struct Copier {
  ObjectFile file;
  Source* sources;
  Pending* queue;  // objects numbered in the new file but not written yet
  int queued;
  int written;
  int queueCapacity;
  PrintScratch scratch;
};

bool isDelimiter(unsigned char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
         c == '}' || c == '/' || c == '%';
}

bool isRegular(unsigned char c) {
  return !isDelimiter(c) && c != ' ' && c != '\n' && c != '\r' && c != '\t' && c != '\f' && c != 0;
}

// A space only where two tokens would otherwise run together.
void separate(fz_context* ctx, fz_buffer* buf, unsigned char next) {
  if (buf->len > 0 && isRegular(buf->data[buf->len - 1]) && isRegular(next)) {
    fz_append_byte(ctx, buf, ' ');
  }
}

void appendName(fz_context* ctx, fz_buffer* buf, const char* name) {
  static const char digits[] = "0123456789ABCDEF";
  fz_append_byte(ctx, buf, '/');
  for (const auto* c = reinterpret_cast<const unsigned char*>(name); *c != 0; ++c) {
    if (*c < 33 || *c > 126 || *c == '#' || isDelimiter(*c)) {
      fz_append_byte(ctx, buf, '#');
      fz_append_byte(ctx, buf, digits[*c >> 4]);
      fz_append_byte(ctx, buf, digits[*c & 15]);
    } else {
      fz_append_byte(ctx, buf, *c);
    }
  }
}

void appendLiteral(fz_context* ctx, fz_buffer* buf, const char* text) {
  fz_append_byte(ctx, buf, '(');
  for (const char* c = text; *c != 0; ++c) {
    if (*c == '(' || *c == ')' || *c == '\\') fz_append_byte(ctx, buf, '\\');
    fz_append_byte(ctx, buf, *c);
  }
  fz_append_byte(ctx, buf, ')');
}

// The new number of the source's object `num`, numbering it on first sight; 0 for a reference
// that must read as null. The object is written later, from the queue, so long chains of
// references cost no stack.
int newNumber(fz_context* ctx, Copier* c, int source, int num) {
  Source* s = &c->sources[source];
  if (num <= 0 || num >= s->length) return 0;
  const int mapped = s->map[num];
  if (mapped == kLeftBehind) return 0;
  if (mapped > 0) return mapped;
  if (c->queued == c->queueCapacity) {
    const int grown = c->queueCapacity < 1024 ? 1024 : c->queueCapacity * 2;
    c->queue = fz_realloc_array(ctx, c->queue, grown, Pending);
    c->queueCapacity = grown;
  }
  const int taken = objectFileTakeNumber(ctx, &c->file);
  s->map[num] = taken;
  c->queue[c->queued++] = {source, num};
  return taken;
}

void printValue(fz_context* ctx, Copier* c, int source, fz_buffer* buf, pdf_obj* value, int depth);

void printEntries(fz_context* ctx, Copier* c, int source, fz_buffer* buf, pdf_obj* dict,
                  int depth, pdf_obj* skip1, pdf_obj* skip2) {
  const int n = pdf_dict_len(ctx, dict);
  for (int i = 0; i < n; ++i) {
    pdf_obj* key = pdf_dict_get_key(ctx, dict, i);
    if ((skip1 != nullptr && pdf_name_eq(ctx, key, skip1)) ||
        (skip2 != nullptr && pdf_name_eq(ctx, key, skip2))) {
      continue;
    }
    appendName(ctx, buf, pdf_to_name(ctx, key));
    printValue(ctx, c, source, buf, pdf_dict_get_val(ctx, dict, i), depth + 1);
  }
}

void printValue(fz_context* ctx, Copier* c, int source, fz_buffer* buf, pdf_obj* value, int depth) {
  if (pdf_is_indirect(ctx, value)) {
    const int num = newNumber(ctx, c, source, pdf_to_num(ctx, value));
    if (num == 0) {
      separate(ctx, buf, 'n');
      fz_append_string(ctx, buf, "null");
    } else {
      separate(ctx, buf, '0');
      appendf(ctx, buf, "%d 0 R", num);
    }
    return;
  }
  if (depth > kMaxNesting) fz_throw(ctx, FZ_ERROR_SYNTAX, "objects nest too deep");
  if (pdf_is_array(ctx, value)) {
    fz_append_byte(ctx, buf, '[');
    const int n = pdf_array_len(ctx, value);
    for (int i = 0; i < n; ++i) printValue(ctx, c, source, buf, pdf_array_get(ctx, value, i), depth + 1);
    fz_append_byte(ctx, buf, ']');
  } else if (pdf_is_dict(ctx, value)) {
    fz_append_string(ctx, buf, "<<");
    printEntries(ctx, c, source, buf, value, depth, nullptr, nullptr);
    fz_append_string(ctx, buf, ">>");
  } else if (pdf_is_name(ctx, value)) {
    appendName(ctx, buf, pdf_to_name(ctx, value));
  } else if (pdf_is_int(ctx, value)) {
    separate(ctx, buf, '0');
    appendf(ctx, buf, "%lld", static_cast<long long>(pdf_to_int64(ctx, value)));
  } else {
    // Reals, strings, booleans and null in MuPDF's own spelling.
    size_t length = 0;
    const char* text = printObject(ctx, value, &c->scratch, &length);
    if (length > 0) separate(ctx, buf, static_cast<unsigned char>(text[0]));
    fz_append_data(ctx, buf, text, length);
  }
}

void writeStream(fz_context* ctx, Copier* c, int source, int num, int newNum, pdf_obj* dict) {
  // Raw: the stream keeps its filters and bytes exactly.
  fz_buffer* data = pdf_load_raw_stream_number(ctx, c->sources[source].doc, num);
  fz_try(ctx) {
    fz_buffer* out = c->file.out;
    objectFileBeginOwn(ctx, &c->file, newNum, 0);
    fz_append_string(ctx, out, "<<");
    // The length is the data's own; an indirect /Length would be copied for nothing.
    printEntries(ctx, c, source, out, dict, 0, PDF_NAME(Length), nullptr);
    appendf(ctx, out, "/Length %zu>>", data->len);
    objectFileEndOwn(ctx, &c->file, data);
  }
  fz_always(ctx) { fz_drop_buffer(ctx, data); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

// Writes every object numbered but not written yet, and whatever those lead to.
void writeQueued(fz_context* ctx, Copier* c) {
  while (c->written < c->queued) {
    const Pending next = c->queue[c->written++];
    Source* s = &c->sources[next.source];
    int isStream = 0, gen = 0;
    pdf_obj* body = objectBody(ctx, s->doc, next.num, &isStream, &gen);
    // Unreadable: its number stays a free entry, and references to it read as null.
    if (body == nullptr) continue;
    const int newNum = s->map[next.num];
    fz_try(ctx) {
      if (isStream) {
        writeStream(ctx, c, next.source, next.num, newNum, body);
      } else {
        objectFileBeginPacked(ctx, &c->file, newNum);
        printValue(ctx, c, next.source, c->file.body, body, 0);
        objectFileEndPacked(ctx, &c->file);
      }
    }
    fz_always(ctx) { pdf_drop_obj(ctx, body); }
    fz_catch(ctx) { fz_rethrow(ctx); }
  }
}

void writePage(fz_context* ctx, Copier* c, const PlannedPage* planned, int num) {
  const TreePage* page = planned->page;
  fz_buffer* buf = c->file.body;
  objectFileBeginPacked(ctx, &c->file, num);
  fz_append_string(ctx, buf, "<<");
  printEntries(ctx, c, planned->source, buf, page->dict, 0, PDF_NAME(Parent), PDF_NAME(Rotate));
  for (int k = 0; k < kInheritedCount; ++k) {
    if (k == kInheritedRotate || page->inherited[k] == nullptr) continue;
    if (pdf_dict_get(ctx, page->dict, inheritedKey(k)) != nullptr) continue;
    appendName(ctx, buf, pdf_to_name(ctx, inheritedKey(k)));
    printValue(ctx, c, planned->source, buf, page->inherited[k], 1);
  }
  if (planned->rotation != 0 || planned->keepRotate) appendf(ctx, buf, "/Rotate %d", planned->rotation);
  appendf(ctx, buf, "/Parent %d 0 R>>", kTreeNum);
  objectFileEndPacked(ctx, &c->file);
}

void writeOwnParts(fz_context* ctx, Copier* c, int pageCount, const char* now) {
  ObjectFile* f = &c->file;
  objectFileBeginPacked(ctx, f, kCatalogNum);
  appendf(ctx, f->body, "<</Type/Catalog/Pages %d 0 R>>", kTreeNum);
  objectFileEndPacked(ctx, f);

  objectFileBeginPacked(ctx, f, kTreeNum);
  appendf(ctx, f->body, "<</Type/Pages/Count %d/Kids[", std::max(pageCount, 1));
  for (int i = 0; i < std::max(pageCount, 1); ++i) {
    appendf(ctx, f->body, i == 0 ? "%d 0 R" : " %d 0 R", kFirstPageNum + i);
  }
  fz_append_string(ctx, f->body, "]>>");
  objectFileEndPacked(ctx, f);

  objectFileBeginPacked(ctx, f, kInfoNum);
  fz_append_string(ctx, f->body, "<</Producer");
  appendLiteral(ctx, f->body, kProducer);
  fz_append_string(ctx, f->body, "/Creator");
  appendLiteral(ctx, f->body, kProducer);
  fz_append_string(ctx, f->body, "/CreationDate");
  appendLiteral(ctx, f->body, now);
  fz_append_string(ctx, f->body, "/ModDate");
  appendLiteral(ctx, f->body, now);
  fz_append_string(ctx, f->body, ">>");
  objectFileEndPacked(ctx, f);

  if (pageCount == 0) {
    const int contents = objectFileTakeNumber(ctx, f);
    objectFileBeginPacked(ctx, f, kFirstPageNum);
    appendf(ctx, f->body, "<</Type/Page/MediaBox[0 0 %g %g]/Resources<<>>/Contents %d 0 R/Parent %d 0 R>>",
            kBlankPageWidth, kBlankPageHeight, contents, kTreeNum);
    objectFileEndPacked(ctx, f);
    objectFileBeginOwn(ctx, f, contents, 0);
    fz_append_string(ctx, f->out, "<</Length 0>>");
    fz_append_string(ctx, f->out, "\nstream\n\nendstream\nendobj\n");
  }
}

fz_buffer* writeCopies(fz_context* ctx, Copier* c, const PlannedPage* pages, int count,
                       int version, size_t expectedSize, const char* now,
                       const unsigned char* fileId) {
  int failed = 0;
  fz_var(failed);
  fz_try(ctx) {
    objectFileBegin(ctx, &c->file, version, kFirstPageNum + std::max(count, 1), expectedSize);
    c->scratch.capacity = 4096;
    c->scratch.text = static_cast<char*>(fz_malloc(ctx, c->scratch.capacity));
    writeOwnParts(ctx, c, count, now);
    for (int i = 0; i < count; ++i) {
      writePage(ctx, c, &pages[i], kFirstPageNum + i);
      // Each page's objects follow it, so a reader that opens one page finds them together.
      writeQueued(ctx, c);
    }
    objectFileFinish(ctx, &c->file, kCatalogNum, 0, kInfoNum, 0, nullptr, 0, fileId, 16);
  }
  fz_always(ctx) {
    objectFileRelease(ctx, &c->file);
    fz_free(ctx, c->queue);
    fz_free(ctx, c->scratch.text);
  }
  fz_catch(ctx) { failed = 1; }
  if (failed) {
    fz_drop_buffer(ctx, c->file.out);
    return nullptr;
  }
  return c->file.out;
}

}  // namespace

Bytes writePageCopies(const std::vector<PageCopy>& pages, const std::string& now,
                      const std::array<unsigned char, 16>& fileId) {
  fz_context* ctx = mupdf::structureContext();

  // Everything that can raise a C++ error is settled before MuPDF's error handling starts.
  std::vector<const MupdfDocument*> documents;
  for (const auto& copy : pages) {
    if (std::find(documents.begin(), documents.end(), copy.source) == documents.end()) {
      documents.push_back(copy.source);
    }
  }
  std::vector<std::vector<int>> maps(documents.size());
  std::vector<Source> sources(documents.size());
  int version = 15;
  size_t expectedSize = 64 * 1024;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    pdf_document* doc = documents[i]->get();
    const int length = pdf_xref_len(ctx, doc);
    maps[i].assign(static_cast<std::size_t>(length) + 1, 0);
    for (const auto& page : documents[i]->pages()) {
      if (page.num > 0 && page.num < length) maps[i][static_cast<std::size_t>(page.num)] = kLeftBehind;
    }
    sources[i] = {doc, length, maps[i].data()};
    version = std::max(version, documents[i]->version());
    expectedSize += static_cast<size_t>(std::max<int64_t>(doc->file_size, 0));
  }
  std::vector<PlannedPage> planned;
  planned.reserve(pages.size());
  for (const auto& copy : pages) {
    const TreePage& page = copy.source->page(copy.pageIndex);
    const int source = static_cast<int>(
        std::find(documents.begin(), documents.end(), copy.source) - documents.begin());
    // A reference to a copied page leads to its first copy.
    int& mapped = maps[static_cast<std::size_t>(source)][static_cast<std::size_t>(std::max(page.num, 0))];
    if (page.num > 0 && mapped == kLeftBehind) mapped = kFirstPageNum + static_cast<int>(planned.size());
    const bool hadRotate = pdf_dict_get(ctx, page.dict, PDF_NAME(Rotate)) != nullptr ||
                           page.inherited[kInheritedRotate] != nullptr;
    planned.push_back({source, &page,
                       addRotation(copy.source->currentRotation(page), copy.addedRotation),
                       hadRotate ? 1 : 0});
  }

  Copier copier{};
  copier.sources = sources.data();
  fz_buffer* written = writeCopies(ctx, &copier, planned.data(), static_cast<int>(planned.size()),
                                   version, expectedSize, now.c_str(), fileId.data());
  if (written == nullptr) mupdf::raiseCaught(ctx, Error::Kind::Parse, "could not write the document");
  Bytes bytes(written->data, written->data + written->len);
  fz_drop_buffer(ctx, written);
  return bytes;
}

}  // namespace pv::pdf
