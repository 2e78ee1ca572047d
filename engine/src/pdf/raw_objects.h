#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mupdf/context.h"
#include "syntax/pdf_syntax.h"

namespace pv::pdf {

class MupdfDocument;

// A document's objects as its file spells them. MuPDF finds where each object lives (it knows
// the cross-reference table, repairs broken ones and unpacks object streams); the text there is
// read by our own parser, so numbers, strings and names reach the writers exactly as written.
// An object our parser cannot read is taken from MuPDF's reading of it instead.
class RawObjects {
 public:
  explicit RawObjects(const MupdfDocument& document);

  struct Object {
    syntax::Value value;
    bool isStream = false;
    std::string_view data;  // a stream's bytes as stored (still encoded), never past its end
  };

  // Object `num`, or nothing when it is free, missing or unreadable (references to it read as
  // null). Raises Error::Kind::Internal only when memory runs out.
  std::optional<Object> read(int num);

  // `obj` (a value MuPDF holds) as a Value; texts live as long as this reader.
  syntax::Value convert(pdf_obj* obj) { return convert(obj, 0); }

  // The explicit destination a named destination stands for (`name` as it was spelled, a
  // string or a name), or nothing when the document does not define it.
  std::optional<syntax::Value> namedDestination(const syntax::Value& name);

  int length() const { return length_; }

 private:
  struct ObjectStream {
    std::string data;
    std::map<int, std::size_t> offsets;  // object number → where its text starts
  };
  std::optional<Object> readFromFile(int num, int64_t offset);
  std::optional<Object> readPacked(int num, int streamNum);
  std::optional<Object> readThroughMupdf(int num);
  std::optional<long long> length(const syntax::Value& dictionary);
  std::string_view keep(std::string text);
  syntax::Value convert(pdf_obj* obj, int depth);

  fz_context* ctx_;
  pdf_document* doc_;
  std::string_view file_;
  int length_;
  std::map<int, ObjectStream> streams_;
  std::deque<std::string> texts_;
  std::map<std::string, std::optional<syntax::Value>> destinations_;
};

}  // namespace pv::pdf
