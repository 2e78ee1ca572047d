#include "pdf/objstm_writer.h"

#include <algorithm>

#include "pdf/object_body.h"
#include "pdf/object_file.h"
#include "pv/error.h"

namespace pv::pdf {
namespace {

// What becomes of an object number in the new file.
enum Placement : unsigned char {
  kUnused = 0,    // not reached from the trailer, missing, or unreadable: a free entry
  kReached = 1,   // found, not yet read
  kPacked = 2,    // goes into an object stream
  kOwnObject = 3, // a stream, or an object of a nonzero generation, written on its own
};

// Everything from here on runs inside fz_try: plain C, memory from MuPDF's allocator.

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
    fz_try(ctx) { noteReferences(ctx, plan, body, 0, isStream); }
    fz_always(ctx) { pdf_drop_obj(ctx, body); }
    fz_catch(ctx) { fz_rethrow(ctx); }
  }
}

void writeStream(fz_context* ctx, ObjectFile* file, pdf_document* doc, int num, int gen,
                 pdf_obj* dict, PrintScratch* scratch) {
  // Raw: the stream keeps its filters and bytes exactly.
  fz_buffer* data = pdf_load_raw_stream_number(ctx, doc, num);
  fz_try(ctx) {
    pdf_dict_put_int(ctx, dict, PDF_NAME(Length), static_cast<int64_t>(data->len));
    objectFileBeginOwn(ctx, file, num, gen);
    appendPrinted(ctx, file->out, dict, scratch);
    objectFileEndOwn(ctx, file, data);
  }
  fz_always(ctx) { fz_drop_buffer(ctx, data); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

void writeObject(fz_context* ctx, ObjectFile* file, pdf_document* doc, int num,
                 unsigned char placement, PrintScratch* scratch) {
  int isStream = 0, gen = 0;
  pdf_obj* body = objectBody(ctx, doc, num, &isStream, &gen);
  if (body == nullptr) return;
  fz_try(ctx) {
    if (isStream) {
      writeStream(ctx, file, doc, num, gen, body, scratch);
    } else if (placement == kOwnObject) {
      objectFileBeginOwn(ctx, file, num, gen);
      appendPrinted(ctx, file->out, body, scratch);
      objectFileEndOwn(ctx, file, nullptr);
    } else {
      objectFileBeginPacked(ctx, file, num);
      appendPrinted(ctx, file->body, body, scratch);
      objectFileEndPacked(ctx, file);
    }
  }
  fz_always(ctx) { pdf_drop_obj(ctx, body); }
  fz_catch(ctx) { fz_rethrow(ctx); }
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
  ObjectFile file{};
  PrintScratch scratch{};
  int failed = 0;
  fz_var(plan);
  fz_var(file);
  fz_var(scratch);
  fz_var(failed);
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

    scratch.capacity = 4096;
    scratch.text = static_cast<char*>(fz_malloc(ctx, scratch.capacity));
    // New numbers go past every number in use or referred to, so none can be taken twice.
    objectFileBegin(ctx, &file, settings->version, std::max(plan.length, plan.highest + 1),
                    static_cast<size_t>(doc->file_size) + 64 * 1024);
    for (int i = 0; i < plan.count; ++i) {
      const int num = plan.order[i];
      if (plan.placement[num] == kUnused) continue;
      writeObject(ctx, &file, doc, num, plan.placement[num], &scratch);
    }
    // The permanent identifier survives a rewrite; the changing one is new.
    pdf_obj* oldId = pdf_array_get(ctx, pdf_dict_get(ctx, trailer, PDF_NAME(ID)), 0);
    const bool keepId = pdf_is_string(ctx, oldId) && pdf_to_str_len(ctx, oldId) > 0;
    objectFileFinish(ctx, &file, pdf_to_num(ctx, roots[0]), pdf_to_gen(ctx, roots[0]),
                     roots[1] != nullptr ? pdf_to_num(ctx, roots[1]) : 0,
                     roots[1] != nullptr ? pdf_to_gen(ctx, roots[1]) : 0,
                     keepId ? reinterpret_cast<const unsigned char*>(pdf_to_str_buf(ctx, oldId)) : nullptr,
                     keepId ? pdf_to_str_len(ctx, oldId) : 0, settings->freshId.data(),
                     settings->freshId.size());
  }
  fz_always(ctx) {
    fz_free(ctx, plan.placement);
    fz_free(ctx, plan.order);
    fz_free(ctx, scratch.text);
    objectFileRelease(ctx, &file);
  }
  fz_catch(ctx) { failed = 1; }
  if (failed) {
    fz_drop_buffer(ctx, file.out);
    return nullptr;
  }
  return file.out;
}

// 1 when every reachable object was read (or found unreadable), 0 when MuPDF raised.
int readReachable(fz_context* ctx, pdf_document* doc) {
  Plan plan{};
  int ok = 1;
  fz_var(plan);
  fz_var(ok);
  fz_try(ctx) {
    pdf_obj* trailer = pdf_trailer(ctx, doc);
    pdf_obj* roots[2] = {pdf_dict_get(ctx, trailer, PDF_NAME(Root)), pdf_dict_get(ctx, trailer, PDF_NAME(Info))};
    plan.length = pdf_xref_len(ctx, doc);
    const size_t length = static_cast<size_t>(plan.length) + 1;
    plan.placement = static_cast<unsigned char*>(fz_calloc(ctx, length, 1));
    plan.order = static_cast<int*>(fz_calloc(ctx, length, sizeof(int)));
    planObjects(ctx, doc, roots, 2, &plan);
  }
  fz_always(ctx) {
    fz_free(ctx, plan.placement);
    fz_free(ctx, plan.order);
  }
  fz_catch(ctx) { ok = 0; }
  return ok;
}

}  // namespace

void readReachableObjects(pdf_document* doc) {
  fz_context* ctx = mupdf::structureContext();
  if (!readReachable(ctx, doc)) mupdf::raiseCaught(ctx, Error::Kind::Parse, "could not read the document");
}

Bytes writeWithObjectStreams(pdf_document* doc, const WriteSettings& settings) {
  fz_context* ctx = mupdf::structureContext();
  fz_buffer* written = writeDocument(ctx, doc, &settings);
  if (written == nullptr) mupdf::raiseCaught(ctx, Error::Kind::Parse, "could not write the document");
  Bytes bytes(written->data, written->data + written->len);
  fz_drop_buffer(ctx, written);
  return bytes;
}

}  // namespace pv::pdf
