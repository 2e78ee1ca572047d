#pragma once

#include <cstdint>

#include "mupdf/context.h"

struct libdeflate_compressor;

// A PDF file being written whole: objects packed into object streams, streams (and objects of
// a nonzero generation) on their own, and at the end a cross-reference stream. Neither MuPDF
// 1.21 nor a fast enough qpdf path writes object streams, so this part is ours; what goes into
// each object is up to the writer using it.
//
// Plain C: every function may raise through MuPDF and is called inside fz_try.
namespace pv::pdf {

// As many as qpdf puts in one: a reader that wants one object inflates the whole stream.
inline constexpr int kObjectsPerStream = 100;

struct ObjectFile {
  fz_buffer* out;          // the file so far
  int capacity;            // object numbers the tables below can hold
  int64_t* offset;         // by object number: where an object of its own starts, or -1
  int* container;          // by object number: the object stream holding it, or 0
  unsigned short* field3;  // by object number: its generation, or its index in the stream
  fz_buffer* head;         // the object stream being filled: "number offset" pairs…
  fz_buffer* body;         // …and the objects' text
  libdeflate_compressor* compressor;
  unsigned char* deflated;
  size_t deflatedCapacity;
  int members[kObjectsPerStream];
  int memberCount;
  int nextNum;             // the next number nobody has taken
};

// Starts the file with its header; numbers from `firstFreeNumber` on are free for the taking.
// `expectedSize` reserves room up front (the sources' size is a fair guess): growing a buffer
// of megabytes step by step copies it again and again.
void objectFileBegin(fz_context* ctx, ObjectFile* file, int version, int firstFreeNumber,
                     size_t expectedSize);
// A number for a new object.
int objectFileTakeNumber(fz_context* ctx, ObjectFile* file);

// An object of its own: after Begin, append the object's text to file->out, then End with the
// stream's raw data, or null for an object that is not a stream.
void objectFileBeginOwn(fz_context* ctx, ObjectFile* file, int num, int gen);
void objectFileEndOwn(fz_context* ctx, ObjectFile* file, fz_buffer* data);

// An object in an object stream: after Begin, append its text to file->body, then End.
void objectFileBeginPacked(fz_context* ctx, ObjectFile* file, int num);
void objectFileEndPacked(fz_context* ctx, ObjectFile* file);

// Writes the last object stream, the cross-reference stream and the trailer. `infoNum` 0 means
// no information dictionary; a `permanentId` of length 0 means the fresh one serves for both.
void objectFileFinish(fz_context* ctx, ObjectFile* file, int rootNum, int rootGen, int infoNum,
                      int infoGen, const unsigned char* permanentId, size_t permanentIdLength,
                      const unsigned char* freshId, size_t freshIdLength);

// Frees everything but file->out, which the caller takes (or drops).
void objectFileRelease(fz_context* ctx, ObjectFile* file);

// A buffer MuPDF's printer writes into, kept from one object to the next; the owner frees
// `text` with fz_free.
struct PrintScratch {
  char* text;
  size_t capacity;
};

// MuPDF's compact text of `obj`, valid until the scratch is used again.
const char* printObject(fz_context* ctx, pdf_obj* obj, PrintScratch* scratch, size_t* length);
void appendPrinted(fz_context* ctx, fz_buffer* buf, pdf_obj* obj, PrintScratch* scratch);

// Appends printf-style text of at most 255 characters.
__attribute__((format(printf, 3, 4))) void appendf(fz_context* ctx, fz_buffer* buf,
                                                   const char* format, ...);

}  // namespace pv::pdf
