#include "pdf/object_writer.h"

#include <libdeflate.h>

#include <algorithm>
#include <new>
#include <stdexcept>

#include "pv/error.h"
#include "syntax/pdf_number.h"

namespace pv::pdf {
namespace {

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

std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out = "<";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out + ">";
}

}  // namespace

ObjectWriter::ObjectWriter(int version, std::size_t expectedSize) : entries_(1) {
  out_.reserve(std::max<std::size_t>(expectedSize, 64 * 1024));
  version = std::max(version, 15);
  append("%PDF-" + formatInteger(version / 10) + "." + formatInteger(version % 10) +
         "\n%\xbf\xf7\xa2\xfe\n");
}

ObjectWriter::~ObjectWriter() {
  if (compressor_ != nullptr) libdeflate_free_compressor(compressor_);
}

void ObjectWriter::append(std::string_view text) { out_.insert(out_.end(), text.begin(), text.end()); }

int ObjectWriter::takeNumber() {
  entries_.emplace_back();
  return static_cast<int>(entries_.size()) - 1;
}

ObjectWriter::Entry& ObjectWriter::entry(int num) {
  if (num <= 0 || num >= static_cast<int>(entries_.size())) {
    throw std::logic_error("INTERNAL ERROR: object " + formatInteger(num) + " was never numbered");
  }
  return entries_[static_cast<std::size_t>(num)];
}

void ObjectWriter::packed(int num, std::string_view text) {
  entry(num);
  head_ += formatInteger(num);
  head_ += ' ';
  head_ += formatInteger(static_cast<int64_t>(body_.size()));
  head_ += ' ';
  body_.append(text);
  body_ += '\n';
  members_.push_back(num);
  if (static_cast<int>(members_.size()) == kObjectsPerStream) flushObjectStream();
}

void ObjectWriter::own(int num, std::string_view text) {
  Entry& e = entry(num);
  e = {1, out_.size(), 0};
  append(formatInteger(num) + " 0 obj\n");
  append(text);
  append("\nendobj\n");
}

void ObjectWriter::ownStream(int num, std::string_view dictionary, std::string_view data) {
  Entry& e = entry(num);
  e = {1, out_.size(), 0};
  append(formatInteger(num) + " 0 obj\n");
  append(dictionary);
  append("\nstream\n");
  append(data);
  append("\nendstream\nendobj\n");
}

const std::vector<unsigned char>& ObjectWriter::deflate(std::string_view data) {
  if (compressor_ == nullptr) {
    // The fastest level: on object text it saves nearly as much as the default in a fraction
    // of the time. libdeflate does it about twice as fast as zlib.
    compressor_ = libdeflate_alloc_compressor(1);
    if (compressor_ == nullptr) throw std::bad_alloc();
  }
  deflated_.resize(libdeflate_zlib_compress_bound(compressor_, data.size()));
  const size_t length = libdeflate_zlib_compress(compressor_, data.data(), data.size(),
                                                 deflated_.data(), deflated_.size());
  if (length == 0) throw Error(Error::Kind::Internal, "cannot compress an object stream");
  deflated_.resize(length);
  return deflated_;
}

void ObjectWriter::flushObjectStream() {
  if (members_.empty()) return;
  const int num = takeNumber();
  const std::size_t first = head_.size();
  head_ += body_;
  const auto& compressed = deflate(head_);
  entries_[static_cast<std::size_t>(num)] = {1, out_.size(), 0};
  append(formatInteger(num) + " 0 obj\n<</Type/ObjStm/N " +
         formatInteger(static_cast<int64_t>(members_.size())) + "/First " +
         formatInteger(static_cast<int64_t>(first)) + "/Filter/FlateDecode/Length " +
         formatInteger(static_cast<int64_t>(compressed.size())) + ">>\nstream\n");
  out_.insert(out_.end(), compressed.begin(), compressed.end());
  append("\nendstream\nendobj\n");
  for (std::size_t i = 0; i < members_.size(); ++i) {
    entries_[static_cast<std::size_t>(members_[i])] = {2, static_cast<uint64_t>(num),
                                                       static_cast<unsigned>(i)};
  }
  members_.clear();
  head_.clear();
  body_.clear();
}

Bytes ObjectWriter::finish(int rootNum, int infoNum, std::string_view permanentId,
                           const std::array<unsigned char, 16>& freshId) {
  flushObjectStream();
  const int num = takeNumber();
  const uint64_t start = out_.size();
  entries_[static_cast<std::size_t>(num)] = {1, start, 0};
  const auto size = entries_.size();

  // Free entries form one chain from entry 0, in ascending order, ending back at 0.
  int nextFree = 0;
  for (auto n = size; n-- > 0;) {
    Entry& e = entries_[n];
    if (e.type != 0) continue;
    e.field2 = static_cast<uint64_t>(nextFree);
    e.field3 = n == 0 ? 65535 : 0;
    nextFree = static_cast<int>(n);
  }

  const int width = bytesFor(std::max<uint64_t>(start, size));
  const std::size_t row = static_cast<std::size_t>(1 + width + 2);
  std::string table(size * row, '\0');
  for (std::size_t n = 0; n < size; ++n) {
    auto* at = reinterpret_cast<unsigned char*>(table.data()) + n * row;
    at[0] = entries_[n].type;
    putBigEndian(at + 1, entries_[n].field2, width);
    putBigEndian(at + 1 + width, entries_[n].field3, 2);
  }
  const auto& compressed = deflate(table);

  const std::string_view fresh(reinterpret_cast<const char*>(freshId.data()), freshId.size());
  std::string trailer = formatInteger(num) + " 0 obj\n<</Type/XRef/Size " +
                        formatInteger(static_cast<int64_t>(size)) + "/W[1 " + formatInteger(width) +
                        " 2]/Root " + formatInteger(rootNum) + " 0 R";
  if (infoNum > 0) trailer += "/Info " + formatInteger(infoNum) + " 0 R";
  trailer += "/ID[" + hex(permanentId.empty() ? fresh : permanentId) + hex(fresh) + "]";
  trailer += "/Filter/FlateDecode/Length " + formatInteger(static_cast<int64_t>(compressed.size())) +
             ">>\nstream\n";
  append(trailer);
  out_.insert(out_.end(), compressed.begin(), compressed.end());
  append("\nendstream\nendobj\nstartxref\n" + formatInteger(static_cast<int64_t>(start)) + "\n%%EOF\n");
  return std::move(out_);
}

}  // namespace pv::pdf
