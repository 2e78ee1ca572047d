/*
 * Fetches a PDF's objects by number, preferring the text stored in the document over MuPDF's
 * parsed form of it. read() asks MuPDF where an object lives, parses it at that offset or inside
 * its decoded object stream, and converts MuPDF's own object when neither attempt gives a value.
 * The free functions below wrap MuPDF calls so that a raised error ends there and comes back as
 * null, false or -1. Parsed values refer to text held by the document, by streams_ or by texts_,
 * so entries in those containers must stay put while the reader is in use.
 */
#include "pdf/raw_objects.h"

#include <charconv>
#include <climits>

#include "pdf/mupdf_document.h"
#include "syntax/pdf_number.h"

namespace pv::pdf {
namespace {

using syntax::Kind;
using syntax::Value;

// Where MuPDF says object `num` lives: 1 with `offset` for an object in the file, 2 with
// `offset` the object stream's number, 0 when free or unknown, -1 when MuPDF raised.
int locate(fz_context* ctx, pdf_document* doc, int num, int64_t* offset) {
  int where = 0;
  // fz_try is built on setjmp, so a local changed inside it must be marked with fz_var before its
  // value can be relied on after a raise.
  fz_var(where);
  fz_try(ctx) {
    pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, num);
    // An entry with stm_buf set has a stream MuPDF holds in memory, so its file offset is not
    // reported and read() falls back to MuPDF's version.
    if (entry != nullptr && entry->type == 'n' && entry->ofs > 0 && entry->stm_buf == nullptr) {
      where = 1;
      *offset = entry->ofs;
    } else if (entry != nullptr && entry->type == 'o' && entry->ofs > 0) {
      where = 2;
      *offset = entry->ofs;
    }
  }
  fz_catch(ctx) { where = -1; }
  return where;
}

// The decoded data of object stream `num`, or null when MuPDF cannot read it.
fz_buffer* loadStream(fz_context* ctx, pdf_document* doc, int num) {
  fz_buffer* buffer = nullptr;
  fz_var(buffer);
  fz_try(ctx) { buffer = pdf_load_stream_number(ctx, doc, num); }
  fz_catch(ctx) { buffer = nullptr; }
  return buffer;
}

// Object `num` as MuPDF reads it, kept; null when it is free or unreadable. `data` gets a raw
// stream's bytes when it is a stream.
pdf_obj* loadObject(fz_context* ctx, pdf_document* doc, int num, fz_buffer** data) {
  pdf_obj* obj = nullptr;
  fz_var(obj);
  fz_try(ctx) {
    obj = pdf_load_object(ctx, doc, num);
    // The stream is loaded raw, without undoing its filters, because Object::data promises the
    // stored bytes. If this load raises, the object is dropped as well and the caller gets null
    // for both.
    if (pdf_is_stream(ctx, obj)) *data = pdf_load_raw_stream_number(ctx, doc, num);
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, obj);
    obj = nullptr;
  }
  return obj;
}

// MuPDF's own spelling of a string, real or boolean; false when it raised.
bool printAtom(fz_context* ctx, pdf_obj* obj, std::string* out) {
  char* text = nullptr;
  size_t length = 0;
  fz_var(text);
  // With a null buffer of size 0 MuPDF allocates the text itself, which is why it is copied and
  // then released with fz_free.
  fz_try(ctx) { text = pdf_sprint_obj(ctx, nullptr, 0, &length, obj, 1, 0); }
  fz_catch(ctx) { return false; }
  out->assign(text, length);
  fz_free(ctx, text);
  return true;
}

// The destination stored under `name`, looked up by MuPDF in the name tree and the old
// dictionary; kept, or null.
pdf_obj* lookupDestination(fz_context* ctx, pdf_document* doc, const std::string& name, int isName) {
  pdf_obj* needle = nullptr;
  pdf_obj* found = nullptr;
  fz_var(needle);
  fz_var(found);
  fz_try(ctx) {
    needle = isName ? pdf_new_name(ctx, name.c_str()) : pdf_new_string(ctx, name.data(), name.size());
    // The extra reference makes the result the caller's to drop, whatever later happens to the
    // tree it was found in.
    found = pdf_keep_obj(ctx, pdf_lookup_dest(ctx, doc, needle));
  }
  fz_always(ctx) { pdf_drop_obj(ctx, needle); }
  fz_catch(ctx) { found = nullptr; }
  return found;
}

// Turns a name MuPDF has decoded back into file syntax. Delimiters, '#' and bytes outside 33 to
// 126 become '#' and two hex digits: the name "A B" has a space (32, hex 20) and comes out as
// "/A#20B".
std::string escapedName(const char* name) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out = "/";
  for (const auto* c = reinterpret_cast<const unsigned char*>(name); *c != 0; ++c) {
    if (*c < 33 || *c > 126 || *c == '#' || *c == '(' || *c == ')' || *c == '<' || *c == '>' ||
        *c == '[' || *c == ']' || *c == '{' || *c == '}' || *c == '/' || *c == '%') {
      out += '#';
      out += digits[*c >> 4];
      out += digits[*c & 15];
    } else {
      out += static_cast<char>(*c);
    }
  }
  return out;
}

// Accepts null so that the result of find() can be passed straight in. from_chars rejects a
// leading plus, so it is removed first: "+12" gives 12. A number too large for long long returns
// false and leaves `out` unchanged.
bool integerOf(const Value* v, long long& out) {
  if (v == nullptr || v->kind != Kind::Integer) return false;
  std::string_view text = v->text;
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
  return result.ec == std::errc();
}

std::optional<long long> integerOf(const Value& v) {
  long long out = 0;
  if (!integerOf(&v, out)) return std::nullopt;
  return out;
}

}  // namespace

// Borrows the document and its bytes without copying either, so the MupdfDocument must outlive
// this reader. The object count is taken once, here.
RawObjects::RawObjects(const MupdfDocument& document)
    : ctx_(mupdf::structureContext()),
      doc_(document.get()),
      file_(reinterpret_cast<const char*>(document.bytes().data()), document.bytes().size()),
      length_(document.objectCount()) {}

// Stores a text and returns a view of it. A deque does not move its elements on push_back; a
// vector would when it grows, and views of short strings would dangle.
std::string_view RawObjects::keep(std::string text) {
  texts_.push_back(std::move(text));
  return texts_.back();
}

// Tries the document's own text first and MuPDF's reading last. The fallback also covers a failed
// lookup (-1) and entries reported as free or unknown (0). Number 0 is refused because PDF
// reserves it for the head of the free list.
std::optional<RawObjects::Object> RawObjects::read(int num) {
  if (num <= 0 || num >= length_) return std::nullopt;
  int64_t offset = 0;
  const int where = locate(ctx_, doc_, num, &offset);
  std::optional<Object> object;
  if (where == 1) object = readFromFile(num, offset);
  // For a packed object `offset` holds the object stream's number, so it is checked against the
  // object count before being narrowed to int.
  if (where == 2 && offset < length_) object = readPacked(num, static_cast<int>(offset));
  if (!object) object = readThroughMupdf(num);
  return object;
}

std::optional<RawObjects::Object> RawObjects::readFromFile(int num, int64_t offset) {
  if (offset <= 0 || static_cast<uint64_t>(offset) >= file_.size()) return std::nullopt;
  const auto text = file_.substr(static_cast<std::size_t>(offset));
  auto parsed = syntax::parseIndirectObject(text);
  // In a damaged file the offset may land on a different object, so the number written there has
  // to match the one asked for.
  if (!parsed || parsed->num != num) return std::nullopt;
  Object object;
  object.value = std::move(parsed->value);
  if (parsed->streamStart) {
    // streamStart counts from the object's own text while streamData works on the whole file, so
    // the two are added: an object at 1000 whose data starts 40 bytes in has its data at 1040.
    object.isStream = true;
    object.data = syntax::streamData(file_, static_cast<std::size_t>(offset) + *parsed->streamStart,
                                     length(object.value));
  }
  return object;
}

// Gives a stream's /Length, or nothing when it is missing or cannot be read as an integer;
// streamData then has to manage without it.
std::optional<long long> RawObjects::length(const Value& dictionary) {
  const Value* length = dictionary.find("Length");
  if (length == nullptr) return std::nullopt;
  if (length->kind == Kind::Reference) {
    // An indirect length is a plain number somewhere else in the file; it is never a stream.
    int64_t offset = 0;
    // Only a length stored directly in the file is followed. Parsing it here rather than through
    // read() also keeps a stream whose /Length refers to itself from recursing without end.
    if (locate(ctx_, doc_, length->num, &offset) != 1) return std::nullopt;
    if (offset <= 0 || static_cast<uint64_t>(offset) >= file_.size()) return std::nullopt;
    auto parsed = syntax::parseIndirectObject(file_.substr(static_cast<std::size_t>(offset)));
    if (!parsed || parsed->num != length->num) return std::nullopt;
    return integerOf(parsed->value);
  }
  return integerOf(*length);
}

// Decodes an object stream on first use and caches its text and offsets, so later objects from it
// cost one map lookup and one parse. A stream that cannot be read is cached empty and not decoded
// again.
std::optional<RawObjects::Object> RawObjects::readPacked(int num, int streamNum) {
  auto found = streams_.find(streamNum);
  if (found == streams_.end()) {
    ObjectStream stream;
    if (fz_buffer* buffer = loadStream(ctx_, doc_, streamNum)) {
      stream.data.assign(reinterpret_cast<const char*>(buffer->data), buffer->len);
      fz_drop_buffer(ctx_, buffer);
      // The header is pairs of numbers, object and offset, up to /First.
      auto header = read(streamNum);
      long long firstAt = 0, n = 0;
      if (header && integerOf(header->value.find("First"), firstAt) &&
          integerOf(header->value.find("N"), n) && firstAt >= 0 &&
          static_cast<unsigned long long>(firstAt) <= stream.data.size()) {
        // Offsets in the header count from /First: with /First 20, the pair "7 15" puts object 7
        // at byte 35. The first pair that is malformed or out of range ends the loop, and the
        // objects listed before it stay available.
        std::size_t pos = 0;
        for (long long i = 0; i < n; ++i) {
          auto objNum = syntax::parseValue(stream.data, pos);
          auto objOffset = syntax::parseValue(stream.data, pos);
          long long a = 0, b = 0;
          if (!objNum || !objOffset || !integerOf(&*objNum, a) || !integerOf(&*objOffset, b) || b < 0 ||
              a <= 0 || a > INT_MAX) {
            break;
          }
          // emplace keeps the first entry when an object number is listed twice.
          stream.offsets.emplace(static_cast<int>(a), static_cast<std::size_t>(firstAt + b));
        }
      }
    }
    // The stream goes into the map before any object is parsed from it. Map nodes do not move, so
    // text views into its data survive later insertions.
    found = streams_.emplace(streamNum, std::move(stream)).first;
  }
  const auto at = found->second.offsets.find(num);
  if (at == found->second.offsets.end()) return std::nullopt;
  std::size_t pos = at->second;
  // The offset comes from the document itself and may point past the decoded data.
  if (pos > found->second.data.size()) return std::nullopt;
  auto value = syntax::parseValue(found->second.data, pos);
  if (!value) return std::nullopt;
  return Object{std::move(*value), false, {}};
}

// Last resort: builds the object from MuPDF's parsed form, so its spelling may differ from the
// file's.
std::optional<RawObjects::Object> RawObjects::readThroughMupdf(int num) {
  fz_buffer* data = nullptr;
  pdf_obj* obj = loadObject(ctx_, doc_, num, &data);
  if (obj == nullptr) return std::nullopt;
  Object object;
  object.value = convert(obj);
  if (data != nullptr) {
    object.isStream = true;
    // The bytes are copied because the buffer is dropped on the next line.
    object.data = keep(std::string(reinterpret_cast<const char*>(data->data), data->len));
    fz_drop_buffer(ctx_, data);
  }
  pdf_drop_obj(ctx_, obj);
  // A null object counts as missing, which is how read() reports it to callers.
  if (object.value.kind == Kind::Null) return std::nullopt;
  return object;
}

// Copies a MuPDF object recursively, leaving references unresolved. Nesting beyond kMaxNesting
// yields an empty Value in place of the deeper part, which bounds the recursion.
Value RawObjects::convert(pdf_obj* obj, int depth) {
  Value v;
  if (obj == nullptr || depth > syntax::kMaxNesting) return v;
  // Checked first: asking an indirect object anything else would make MuPDF load it.
  if (pdf_is_indirect(ctx_, obj)) {
    v.kind = Kind::Reference;
    v.num = pdf_to_num(ctx_, obj);
    v.gen = pdf_to_gen(ctx_, obj);
    return v;
  }
  if (pdf_is_null(ctx_, obj)) return v;
  if (pdf_is_array(ctx_, obj)) {
    v.kind = Kind::Array;
    const int n = pdf_array_len(ctx_, obj);
    for (int i = 0; i < n; ++i) v.items.push_back(convert(pdf_array_get(ctx_, obj, i), depth + 1));
    return v;
  }
  if (pdf_is_dict(ctx_, obj)) {
    v.kind = Kind::Dictionary;
    const int n = pdf_dict_len(ctx_, obj);
    // A dictionary becomes one flat list of key, value, key, value. Entries with a null value are
    // skipped as a pair, since in PDF a null value means the same as an absent key.
    for (int i = 0; i < n; ++i) {
      Value key;
      key.kind = Kind::Name;
      key.text = keep(escapedName(pdf_to_name(ctx_, pdf_dict_get_key(ctx_, obj, i))));
      Value item = convert(pdf_dict_get_val(ctx_, obj, i), depth + 1);
      if (item.kind == Kind::Null) continue;
      v.items.push_back(std::move(key));
      v.items.push_back(std::move(item));
    }
    return v;
  }
  if (pdf_is_name(ctx_, obj)) {
    v.kind = Kind::Name;
    v.text = keep(escapedName(pdf_to_name(ctx_, obj)));
    return v;
  }
  if (pdf_is_int(ctx_, obj)) {
    v.kind = Kind::Integer;
    v.text = keep(formatInteger(pdf_to_int64(ctx_, obj)));
    return v;
  }
  // What remains here is a real, a boolean or a string, and MuPDF prints all three in PDF syntax.
  std::string text;
  if (!printAtom(ctx_, obj, &text)) return v;
  v.kind = pdf_is_real(ctx_, obj) ? Kind::Real : pdf_is_bool(ctx_, obj) ? Kind::Boolean : Kind::String;
  v.text = keep(std::move(text));
  return v;
}

// Resolves a destination name through MuPDF, then follows at most one reference to the destination
// and one more under /D. The result has to be an array; anything else counts as undefined.
std::optional<Value> RawObjects::namedDestination(const Value& name) {
  if (name.kind != Kind::String && name.kind != Kind::Name) return std::nullopt;
  const std::string key = name.kind == Kind::Name ? syntax::decodedName(name.text)
                                                  : syntax::decodedString(name.text);
  // The prefix keeps names and strings with the same bytes apart: /Intro is cached as "/Intro" and
  // (Intro) as "(Intro".
  const std::string cacheKey = (name.kind == Kind::Name ? "/" : "(") + key;
  if (auto cached = destinations_.find(cacheKey); cached != destinations_.end()) return cached->second;
  std::optional<Value> result;
  pdf_obj* found = lookupDestination(ctx_, doc_, key, name.kind == Kind::Name);
  if (found != nullptr) {
    Value dest = convert(found);
    pdf_drop_obj(ctx_, found);
    // convert() does not follow references, so an indirect destination is fetched through read(),
    // which also keeps the file's own spelling.
    if (dest.kind == Kind::Reference) {
      auto object = read(dest.num);
      dest = object ? std::move(object->value) : Value{};
    }
    // A destination may be a dictionary holding the array under /D.
    if (const Value* d = dest.find("D")) {
      Value inner = *d;
      if (inner.kind == Kind::Reference) {
        auto object = read(inner.num);
        inner = object ? std::move(object->value) : Value{};
      }
      dest = std::move(inner);
    }
    if (dest.kind == Kind::Array) result = std::move(dest);
  }
  // Misses are stored too, so a name the document does not define is looked up once.
  destinations_.emplace(cacheKey, result);
  return result;
}

}  // namespace pv::pdf
