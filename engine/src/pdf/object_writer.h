#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pv/bytes.h"

struct libdeflate_compressor;

// A PDF file being written whole: objects numbered densely from 1, small ones packed into
// object streams, streams on their own, and at the end a cross-reference stream. Neither MuPDF
// 1.21 nor a fast enough qpdf path writes object streams, so this part is ours; what goes into
// each object is up to the writer using it.
namespace pv::pdf {

// As many as qpdf puts in one: a reader that wants one object inflates the whole stream.
inline constexpr int kObjectsPerStream = 100;

class ObjectWriter {
 public:
  // Starts the file with its header (never below 1.5, which object streams need). `version` is
  // the PDF version times ten; `expectedSize` reserves room up front.
  ObjectWriter(int version, std::size_t expectedSize);
  ~ObjectWriter();
  ObjectWriter(const ObjectWriter&) = delete;
  ObjectWriter& operator=(const ObjectWriter&) = delete;

  // A number for a new object: 1, 2, 3… A number taken but never written becomes a free entry,
  // which readers take as null.
  int takeNumber();
  int numbersTaken() const { return static_cast<int>(entries_.size()) - 1; }

  // Object `num` with the given text, packed into an object stream.
  void packed(int num, std::string_view text);
  // Object `num` on its own; with `data`, `text` is the stream's dictionary (its /Length
  // included) and `data` its bytes.
  void own(int num, std::string_view text);
  void ownStream(int num, std::string_view dictionary, std::string_view data);

  // Writes the last object stream, the cross-reference stream and the trailer, and hands the
  // file over. `infoNum` 0 means no information dictionary; an empty `permanentId` means the
  // fresh identifier serves for both halves.
  Bytes finish(int rootNum, int infoNum, std::string_view permanentId,
               const std::array<unsigned char, 16>& freshId);

 private:
  struct Entry {
    unsigned char type = 0;  // 0 free, 1 at an offset, 2 in an object stream
    uint64_t field2 = 0;     // the offset, or the object stream's number
    unsigned field3 = 0;     // the index in the object stream
  };
  void flushObjectStream();
  Entry& entry(int num);
  const std::vector<unsigned char>& deflate(std::string_view data);
  void append(std::string_view text);

  Bytes out_;
  std::vector<Entry> entries_;  // by object number; entry 0 heads the free list
  std::string head_;            // the object stream being filled: "number offset" pairs…
  std::string body_;            // …and the objects' text
  std::vector<int> members_;
  libdeflate_compressor* compressor_ = nullptr;
  std::vector<unsigned char> deflated_;
};

}  // namespace pv::pdf
