#include "pdf/objstm_writer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "pdf/object_body.h"
#include "pv/error.h"

namespace pv::pdf {
namespace {

// As many as qpdf puts in one: a reader that wants one object inflates the whole stream.
constexpr int kObjectsPerStream = 100;

// What becomes of an object number in the new file.
enum Placement : unsigned char {
  kUnused = 0,    // not reached from the trailer, missing, or unreadable: a free entry
  kReached = 1,   // found, not yet read
  kPacked = 2,    // goes into an object stream
  kOwnObject = 3, // a stream, or an object of a nonzero generation, written on its own
};

// Everything from here on runs inside fz_try: plain C, memory from MuPDF's allocator.

__attribute__((format(printf, 3, 4))) void appendf(fz_context* ctx, fz_buffer* buf,
                                                   const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  fz_append_data(ctx, buf, text, static_cast<size_t>(std::min<int>(length, sizeof text - 1)));
}

// A buffer MuPDF's printer can write into, kept from one object to the next.
struct Scratch {
  char* text;
  size_t capacity;
};

void appendObject(fz_context* ctx, fz_buffer* buf, pdf_obj* obj, Scratch* scratch) {
  size_t length = 0;
  char* text = pdf_sprint_obj(ctx, scratch->text, scratch->capacity, &length, obj, 1, 0);
  if (text != scratch->text) {
    // The printer outgrew our buffer and made a larger one: keep that one instead.
    fz_free(ctx, scratch->text);
    scratch->text = text;
    scratch->capacity = length + 1;
  }
  fz_append_data(ctx, buf, text, length);
}

struct Plan {
  int length;              // object numbers in the document
  unsigned char* placement;  // Placement by object number
  int* order;              // reached object numbers in the order found
  int count;
  int highest;             // highest object number referred to, reached or not
};

void noteReferences(fz_context* ctx, Plan* plan, pdf_obj* obj, int depth, int streamDict) {
  if (pdf_is_indirect(ctx, obj)) {
    const int num = pdf_to_num(ctx, obj);
    plan->highest = std::max(plan->highest, num);
    if (num > 0 && num < plan->length && plan->placement[num] == kUnused) {
      plan->placement[num] = kReached;
      plan->order[plan->count++] = num;
    }
    return;
  }
  if (depth > kMaxNesting) fz_throw(ctx, FZ_ERROR_SYNTAX, "objects nest too deep");
  if (pdf_is_array(ctx, obj)) {
    const int n = pdf_array_len(ctx, obj);
    for (int i = 0; i < n; ++i) {
      noteReferences(ctx, plan, pdf_array_get(ctx, obj, i), depth + 1, 0);
    }
  } else if (pdf_is_dict(ctx, obj)) {
    const int n = pdf_dict_len(ctx, obj);
    for (int i = 0; i < n; ++i) {
      // A stream's length is written as a plain number: an indirect one is left behind.
      if (streamDict && pdf_name_eq(ctx, pdf_dict_get_key(ctx, obj, i), PDF_NAME(Length))) continue;
      noteReferences(ctx, plan, pdf_dict_get_val(ctx, obj, i), depth + 1, 0);
    }
  }
}

// Finds every object reachable from `roots` and decides where each goes.
void planObjects(fz_context* ctx, pdf_document* doc, pdf_obj* const* roots, int rootCount,
                 Plan* plan) {
  for (int r = 0; r < rootCount; ++r) noteReferences(ctx, plan, roots[r], 0, 0);
  for (int i = 0; i < plan->count; ++i) {
    const int num = plan->order[i];
    int isStream = 0, gen = 0;
    pdf_obj* body = objectBody(ctx, doc, num, &isStream, &gen);
    if (body == nullptr) {
      plan->placement[num] = kUnused;
      continue;
    }
    // Objects in an object stream have generation 0 and are not streams.
    plan->placement[num] = isStream || gen != 0 ? kOwnObject : kPacked;
    noteReferences(ctx, plan, body, 0, isStream);
  }
}

struct Writer {
  pdf_document* doc;
  fz_buffer* out;
  int64_t* offset;         // by object number: where an object of its own starts, or -1
  int* container;          // by object number: the object stream holding it, or 0
  unsigned short* field3;  // by object number: its generation, or its index in the stream
  fz_buffer* head;         // the object stream being filled: "number offset" pairs…
  fz_buffer* body;         // …and the objects
  unsigned char* deflated;
  size_t deflatedCapacity;
  Scratch scratch;
  int members[kObjectsPerStream];
  int memberCount;
  int nextNum;             // for the next object stream and the cross-reference stream
};

// Compresses `data` into the writer's reusable buffer; returns the compressed length.
size_t deflate(fz_context* ctx, Writer* w, const unsigned char* data, size_t length) {
  const size_t bound = fz_deflate_bound(ctx, length);
  if (bound > w->deflatedCapacity) {
    fz_free(ctx, w->deflated);
    w->deflated = nullptr;
    w->deflated = static_cast<unsigned char*>(fz_malloc(ctx, bound));
    w->deflatedCapacity = bound;
  }
  size_t compressed = bound;
  // The fastest level: it packs our object text about as well as the default at a third of
  // the time, and this writer exists for speed.
  fz_deflate(ctx, w->deflated, &compressed, data, length, FZ_DEFLATE_BEST_SPEED);
  return compressed;
}

void writeOwnObject(fz_context* ctx, Writer* w, int num, int gen, pdf_obj* obj, fz_buffer* data) {
  w->offset[num] = static_cast<int64_t>(w->out->len);
  w->field3[num] = static_cast<unsigned short>(gen);
  appendf(ctx, w->out, "%d %d obj\n", num, gen);
  appendObject(ctx, w->out, obj, &w->scratch);
  if (data != nullptr) {
    fz_append_string(ctx, w->out, "\nstream\n");
    fz_append_buffer(ctx, w->out, data);
    fz_append_string(ctx, w->out, "\nendstream");
  }
  fz_append_string(ctx, w->out, "\nendobj\n");
}

void writeStream(fz_context* ctx, Writer* w, int num, int gen, pdf_obj* dict) {
  // Raw: the stream keeps its filters and bytes exactly.
  fz_buffer* data = pdf_load_raw_stream_number(ctx, w->doc, num);
  fz_try(ctx) {
    pdf_dict_put_int(ctx, dict, PDF_NAME(Length), static_cast<int64_t>(data->len));
    writeOwnObject(ctx, w, num, gen, dict, data);
  }
  fz_always(ctx) { fz_drop_buffer(ctx, data); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

void flushObjectStream(fz_context* ctx, Writer* w) {
  if (w->memberCount == 0) return;
  const int num = w->nextNum++;
  const size_t first = w->head->len;
  fz_append_buffer(ctx, w->head, w->body);
  const size_t compressed = deflate(ctx, w, w->head->data, w->head->len);
  w->offset[num] = static_cast<int64_t>(w->out->len);
  appendf(ctx, w->out, "%d 0 obj\n<</Type/ObjStm/N %d/First %zu/Filter/FlateDecode/Length %zu>>\nstream\n",
          num, w->memberCount, first, compressed);
  fz_append_data(ctx, w->out, w->deflated, compressed);
  fz_append_string(ctx, w->out, "\nendstream\nendobj\n");
  for (int i = 0; i < w->memberCount; ++i) {
    w->container[w->members[i]] = num;
    w->field3[w->members[i]] = static_cast<unsigned short>(i);
  }
  w->memberCount = 0;
  fz_clear_buffer(ctx, w->head);
  fz_clear_buffer(ctx, w->body);
}

void pack(fz_context* ctx, Writer* w, int num, pdf_obj* obj) {
  appendf(ctx, w->head, "%d %zu ", num, w->body->len);
  appendObject(ctx, w->body, obj, &w->scratch);
  fz_append_byte(ctx, w->body, '\n');
  w->members[w->memberCount++] = num;
  if (w->memberCount == kObjectsPerStream) flushObjectStream(ctx, w);
}

void appendHex(fz_context* ctx, fz_buffer* buf, const unsigned char* bytes, size_t length) {
  static const char digits[] = "0123456789ABCDEF";
  fz_append_byte(ctx, buf, '<');
  for (size_t i = 0; i < length; ++i) {
    fz_append_byte(ctx, buf, digits[bytes[i] >> 4]);
    fz_append_byte(ctx, buf, digits[bytes[i] & 15]);
  }
  fz_append_byte(ctx, buf, '>');
}

int bytesFor(uint64_t value) {
  int bytes = 1;
  while (bytes < 8 && (value >> (8 * bytes)) != 0) ++bytes;
  return bytes;
}

void putBigEndian(unsigned char* at, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    at[i] = static_cast<unsigned char>(value & 0xff);
    value >>= 8;
  }
}

void writeCrossReference(fz_context* ctx, Writer* w, pdf_obj* root, pdf_obj* info,
                         pdf_obj* oldId, const WriteSettings* settings) {
  const int num = w->nextNum++;
  const int size = num + 1;
  const uint64_t start = w->out->len;
  w->offset[num] = static_cast<int64_t>(start);
  const int width = bytesFor(std::max<uint64_t>(start, static_cast<uint64_t>(size)));
  const int row = 1 + width + 2;
  fz_clear_buffer(ctx, w->head);
  fz_resize_buffer(ctx, w->head, static_cast<size_t>(size) * static_cast<size_t>(row));
  unsigned char* table = w->head->data;
  for (int n = 0; n < size; ++n) {
    unsigned char* at = table + static_cast<size_t>(n) * static_cast<size_t>(row);
    if (w->container[n] != 0) {
      at[0] = 2;
      putBigEndian(at + 1, static_cast<uint64_t>(w->container[n]), width);
      putBigEndian(at + 1 + width, w->field3[n], 2);
    } else if (w->offset[n] >= 0) {
      at[0] = 1;
      putBigEndian(at + 1, static_cast<uint64_t>(w->offset[n]), width);
      putBigEndian(at + 1 + width, w->field3[n], 2);
    } else {
      at[0] = 0;
      putBigEndian(at + 1, 0, width);
      putBigEndian(at + 1 + width, n == 0 ? 65535 : 0, 2);
    }
  }
  const size_t compressed = deflate(ctx, w, table, static_cast<size_t>(size) * static_cast<size_t>(row));

  appendf(ctx, w->out, "%d 0 obj\n<</Type/XRef/Size %d/W[1 %d 2]/Root %d %d R", num, size, width,
          pdf_to_num(ctx, root), pdf_to_gen(ctx, root));
  if (info != nullptr) appendf(ctx, w->out, "/Info %d %d R", pdf_to_num(ctx, info), pdf_to_gen(ctx, info));
  // The permanent identifier survives a rewrite; the changing one is new.
  fz_append_string(ctx, w->out, "/ID[");
  if (pdf_is_string(ctx, oldId) && pdf_to_str_len(ctx, oldId) > 0) {
    appendHex(ctx, w->out, reinterpret_cast<const unsigned char*>(pdf_to_str_buf(ctx, oldId)),
              pdf_to_str_len(ctx, oldId));
  } else {
    appendHex(ctx, w->out, settings->freshId.data(), settings->freshId.size());
  }
  appendHex(ctx, w->out, settings->freshId.data(), settings->freshId.size());
  appendf(ctx, w->out, "]/Filter/FlateDecode/Length %zu>>\nstream\n", compressed);
  fz_append_data(ctx, w->out, w->deflated, compressed);
  appendf(ctx, w->out, "\nendstream\nendobj\nstartxref\n%llu\n%%%%EOF\n",
          static_cast<unsigned long long>(start));
}

// The trailer's entry as an indirect reference, moving a direct value into an object of its own;
// null when the trailer has no such dictionary.
pdf_obj* indirectEntry(fz_context* ctx, pdf_document* doc, pdf_obj* trailer, pdf_obj* key) {
  pdf_obj* value = pdf_dict_get(ctx, trailer, key);
  if (!pdf_is_dict(ctx, value)) return nullptr;
  if (!pdf_is_indirect(ctx, value)) {
    pdf_dict_put_drop(ctx, trailer, key, pdf_add_object(ctx, doc, value));
    value = pdf_dict_get(ctx, trailer, key);
  }
  return value;
}

fz_buffer* writeDocument(fz_context* ctx, pdf_document* doc, const WriteSettings* settings) {
  Plan plan{};
  Writer w{};
  fz_buffer* result = nullptr;
  fz_var(plan);
  fz_var(w);
  fz_var(result);
  fz_try(ctx) {
    pdf_obj* trailer = pdf_trailer(ctx, doc);
    pdf_obj* roots[2] = {indirectEntry(ctx, doc, trailer, PDF_NAME(Root)),
                         indirectEntry(ctx, doc, trailer, PDF_NAME(Info))};
    if (roots[0] == nullptr) fz_throw(ctx, FZ_ERROR_SYNTAX, "the document has no catalog");
    const int rootCount = roots[1] != nullptr ? 2 : 1;

    plan.length = pdf_xref_len(ctx, doc);
    const size_t length = static_cast<size_t>(plan.length) + 1;
    plan.placement = static_cast<unsigned char*>(fz_calloc(ctx, length, 1));
    plan.order = static_cast<int*>(fz_calloc(ctx, length, sizeof(int)));
    planObjects(ctx, doc, roots, rootCount, &plan);

    int packed = 0;
    for (int i = 0; i < plan.count; ++i) packed += plan.placement[plan.order[i]] == kPacked;
    // New numbers go past every number in use or referred to, so none can be taken twice.
    const int base = std::max(plan.length, plan.highest + 1);
    const int size = base + (packed + kObjectsPerStream - 1) / kObjectsPerStream + 1;
    const size_t entries = static_cast<size_t>(size);

    w.doc = doc;
    w.nextNum = base;
    w.offset = static_cast<int64_t*>(fz_malloc(ctx, entries * sizeof(int64_t)));
    std::fill(w.offset, w.offset + entries, -1);
    w.container = static_cast<int*>(fz_calloc(ctx, entries, sizeof(int)));
    w.field3 = static_cast<unsigned short*>(fz_calloc(ctx, entries, sizeof(unsigned short)));
    w.head = fz_new_buffer(ctx, 2048);
    w.body = fz_new_buffer(ctx, 64 * 1024);
    w.scratch.capacity = 4096;
    w.scratch.text = static_cast<char*>(fz_malloc(ctx, w.scratch.capacity));
    w.out = result = fz_new_buffer(ctx, 1024 * 1024);

    const int version = std::max(settings->version, 15);
    appendf(ctx, w.out, "%%PDF-%d.%d\n%%\xbf\xf7\xa2\xfe\n", version / 10, version % 10);
    for (int i = 0; i < plan.count; ++i) {
      const int num = plan.order[i];
      if (plan.placement[num] == kUnused) continue;
      int isStream = 0, gen = 0;
      pdf_obj* body = objectBody(ctx, doc, num, &isStream, &gen);
      if (isStream) {
        writeStream(ctx, &w, num, gen, body);
      } else if (plan.placement[num] == kOwnObject) {
        writeOwnObject(ctx, &w, num, gen, body, nullptr);
      } else {
        pack(ctx, &w, num, body);
      }
    }
    flushObjectStream(ctx, &w);
    writeCrossReference(ctx, &w, roots[0], roots[1], pdf_array_get(ctx, pdf_dict_get(ctx, trailer, PDF_NAME(ID)), 0),
                        settings);
  }
  fz_always(ctx) {
    fz_free(ctx, plan.placement);
    fz_free(ctx, plan.order);
    fz_free(ctx, w.offset);
    fz_free(ctx, w.container);
    fz_free(ctx, w.field3);
    fz_drop_buffer(ctx, w.head);
    fz_drop_buffer(ctx, w.body);
    fz_free(ctx, w.deflated);
    fz_free(ctx, w.scratch.text);
  }
  fz_catch(ctx) {
    fz_drop_buffer(ctx, result);
    return nullptr;
  }
  return result;
}

}  // namespace

Bytes writeWithObjectStreams(pdf_document* doc, const WriteSettings& settings) {
  fz_context* ctx = mupdf::threadContext();
  fz_buffer* written = writeDocument(ctx, doc, &settings);
  if (written == nullptr) mupdf::raiseCaught(ctx, Error::Kind::Parse, "could not write the document");
  Bytes bytes(written->data, written->data + written->len);
  fz_drop_buffer(ctx, written);
  return bytes;
}

}  // namespace pv::pdf
