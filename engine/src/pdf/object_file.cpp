#include "pdf/object_file.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include <libdeflate.h>

namespace pv::pdf {
namespace {

void ensureNumber(fz_context* ctx, ObjectFile* f, int num) {
  if (num < f->capacity) return;
  const int grown = std::max(num + 1, f->capacity * 2);
  const auto size = static_cast<size_t>(grown);
  f->offset = static_cast<int64_t*>(fz_realloc(ctx, f->offset, size * sizeof(int64_t)));
  f->container = static_cast<int*>(fz_realloc(ctx, f->container, size * sizeof(int)));
  f->field3 = static_cast<unsigned short*>(fz_realloc(ctx, f->field3, size * sizeof(unsigned short)));
  for (int i = f->capacity; i < grown; ++i) {
    f->offset[i] = -1;
    f->container[i] = 0;
    f->field3[i] = 0;
  }
  f->capacity = grown;
}

// Compresses into the file's reusable buffer as a zlib stream (what /FlateDecode reads);
// returns the compressed length.
size_t deflate(fz_context* ctx, ObjectFile* f, const unsigned char* data, size_t length) {
  if (f->compressor == nullptr) {
    // The fastest level: on object text it saves nearly as much as the default in a fraction
    // of the time. libdeflate does it about twice as fast as zlib.
    f->compressor = libdeflate_alloc_compressor(1);
    if (f->compressor == nullptr) fz_throw(ctx, FZ_ERROR_MEMORY, "cannot make a compressor");
  }
  const size_t bound = libdeflate_zlib_compress_bound(f->compressor, length);
  if (bound > f->deflatedCapacity) {
    fz_free(ctx, f->deflated);
    f->deflated = nullptr;
    f->deflatedCapacity = 0;
    f->deflated = static_cast<unsigned char*>(fz_malloc(ctx, bound));
    f->deflatedCapacity = bound;
  }
  const size_t compressed = libdeflate_zlib_compress(f->compressor, data, length, f->deflated, bound);
  if (compressed == 0) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot compress an object stream");
  return compressed;
}

void flushObjectStream(fz_context* ctx, ObjectFile* f) {
  if (f->memberCount == 0) return;
  const int num = objectFileTakeNumber(ctx, f);
  const size_t first = f->head->len;
  fz_append_buffer(ctx, f->head, f->body);
  const size_t compressed = deflate(ctx, f, f->head->data, f->head->len);
  f->offset[num] = static_cast<int64_t>(f->out->len);
  appendf(ctx, f->out,
          "%d 0 obj\n<</Type/ObjStm/N %d/First %zu/Filter/FlateDecode/Length %zu>>\nstream\n", num,
          f->memberCount, first, compressed);
  fz_append_data(ctx, f->out, f->deflated, compressed);
  fz_append_string(ctx, f->out, "\nendstream\nendobj\n");
  for (int i = 0; i < f->memberCount; ++i) {
    f->container[f->members[i]] = num;
    f->field3[f->members[i]] = static_cast<unsigned short>(i);
  }
  f->memberCount = 0;
  fz_clear_buffer(ctx, f->head);
  fz_clear_buffer(ctx, f->body);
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

}  // namespace

void appendf(fz_context* ctx, fz_buffer* buf, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (length > 0) {
    fz_append_data(ctx, buf, text, static_cast<size_t>(std::min<int>(length, sizeof text - 1)));
  }
}

const char* printObject(fz_context* ctx, pdf_obj* obj, PrintScratch* scratch, size_t* length) {
  char* text = pdf_sprint_obj(ctx, scratch->text, scratch->capacity, length, obj, 1, 0);
  if (text != scratch->text) {
    // The printer outgrew our buffer and made a larger one: keep that one instead.
    fz_free(ctx, scratch->text);
    scratch->text = text;
    scratch->capacity = *length + 1;
  }
  return text;
}

void appendPrinted(fz_context* ctx, fz_buffer* buf, pdf_obj* obj, PrintScratch* scratch) {
  size_t length = 0;
  const char* text = printObject(ctx, obj, scratch, &length);
  fz_append_data(ctx, buf, text, length);
}

void objectFileBegin(fz_context* ctx, ObjectFile* f, int version, int firstFreeNumber,
                     size_t expectedSize) {
  f->nextNum = firstFreeNumber;
  ensureNumber(ctx, f, firstFreeNumber + 1024);
  f->head = fz_new_buffer(ctx, 2048);
  f->body = fz_new_buffer(ctx, 64 * 1024);
  f->out = fz_new_buffer(ctx, std::max<size_t>(expectedSize, 64 * 1024));
  // Object streams need 1.5.
  version = std::max(version, 15);
  appendf(ctx, f->out, "%%PDF-%d.%d\n%%\xbf\xf7\xa2\xfe\n", version / 10, version % 10);
}

int objectFileTakeNumber(fz_context* ctx, ObjectFile* f) {
  ensureNumber(ctx, f, f->nextNum);
  return f->nextNum++;
}

void objectFileBeginOwn(fz_context* ctx, ObjectFile* f, int num, int gen) {
  ensureNumber(ctx, f, num);
  f->offset[num] = static_cast<int64_t>(f->out->len);
  f->field3[num] = static_cast<unsigned short>(gen);
  appendf(ctx, f->out, "%d %d obj\n", num, gen);
}

void objectFileEndOwn(fz_context* ctx, ObjectFile* f, fz_buffer* data) {
  if (data != nullptr) {
    fz_append_string(ctx, f->out, "\nstream\n");
    fz_append_buffer(ctx, f->out, data);
    fz_append_string(ctx, f->out, "\nendstream");
  }
  fz_append_string(ctx, f->out, "\nendobj\n");
}

void objectFileBeginPacked(fz_context* ctx, ObjectFile* f, int num) {
  ensureNumber(ctx, f, num);
  appendf(ctx, f->head, "%d %zu ", num, f->body->len);
  f->members[f->memberCount++] = num;
}

void objectFileEndPacked(fz_context* ctx, ObjectFile* f) {
  fz_append_byte(ctx, f->body, '\n');
  if (f->memberCount == kObjectsPerStream) flushObjectStream(ctx, f);
}

void objectFileFinish(fz_context* ctx, ObjectFile* f, int rootNum, int rootGen, int infoNum,
                      int infoGen, const unsigned char* permanentId, size_t permanentIdLength,
                      const unsigned char* freshId, size_t freshIdLength) {
  flushObjectStream(ctx, f);
  const int num = objectFileTakeNumber(ctx, f);
  const int size = num + 1;
  const uint64_t start = f->out->len;
  f->offset[num] = static_cast<int64_t>(start);
  const int width = bytesFor(std::max<uint64_t>(start, static_cast<uint64_t>(size)));
  const size_t row = static_cast<size_t>(1 + width + 2);
  const size_t length = static_cast<size_t>(size) * row;
  fz_clear_buffer(ctx, f->head);
  fz_resize_buffer(ctx, f->head, length);
  unsigned char* table = f->head->data;
  for (int n = 0; n < size; ++n) {
    unsigned char* at = table + static_cast<size_t>(n) * row;
    if (f->container[n] != 0) {
      at[0] = 2;
      putBigEndian(at + 1, static_cast<uint64_t>(f->container[n]), width);
      putBigEndian(at + 1 + width, f->field3[n], 2);
    } else if (f->offset[n] >= 0) {
      at[0] = 1;
      putBigEndian(at + 1, static_cast<uint64_t>(f->offset[n]), width);
      putBigEndian(at + 1 + width, f->field3[n], 2);
    } else {
      at[0] = 0;
      putBigEndian(at + 1, 0, width);
      putBigEndian(at + 1 + width, n == 0 ? 65535 : 0, 2);
    }
  }
  const size_t compressed = deflate(ctx, f, table, length);

  appendf(ctx, f->out, "%d 0 obj\n<</Type/XRef/Size %d/W[1 %d 2]/Root %d %d R", num, size, width,
          rootNum, rootGen);
  if (infoNum > 0) appendf(ctx, f->out, "/Info %d %d R", infoNum, infoGen);
  fz_append_string(ctx, f->out, "/ID[");
  if (permanentIdLength > 0) {
    appendHex(ctx, f->out, permanentId, permanentIdLength);
  } else {
    appendHex(ctx, f->out, freshId, freshIdLength);
  }
  appendHex(ctx, f->out, freshId, freshIdLength);
  appendf(ctx, f->out, "]/Filter/FlateDecode/Length %zu>>\nstream\n", compressed);
  fz_append_data(ctx, f->out, f->deflated, compressed);
  appendf(ctx, f->out, "\nendstream\nendobj\nstartxref\n%llu\n%%%%EOF\n",
          static_cast<unsigned long long>(start));
}

void objectFileRelease(fz_context* ctx, ObjectFile* f) {
  fz_free(ctx, f->offset);
  fz_free(ctx, f->container);
  fz_free(ctx, f->field3);
  fz_drop_buffer(ctx, f->head);
  fz_drop_buffer(ctx, f->body);
  fz_free(ctx, f->deflated);
  if (f->compressor != nullptr) libdeflate_free_compressor(f->compressor);
  f->compressor = nullptr;
  f->offset = nullptr;
  f->container = nullptr;
  f->field3 = nullptr;
  f->head = f->body = nullptr;
  f->deflated = nullptr;
  f->capacity = 0;
}

}  // namespace pv::pdf
