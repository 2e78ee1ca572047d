/*
 * Reads PDF objects from text by recursive descent, decodes their names and strings, finds the
 * extent of stream data and writes tokens back. A parser moves one position forward through the
 * text; each value it reads is a view of its source, so the text must outlive the values.
 * Malformed input gives nothing, which differs from a value of kind Null, the PDF null. Decoding
 * is separate from parsing and happens when a name is compared or a string's bytes are asked for.
 * The parser and the printer share the same character classes, so both agree on where a token
 * ends.
 */
#include "syntax/pdf_syntax.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "syntax/pdf_number.h"

namespace pv::syntax {
namespace {

bool isWhite(unsigned char c) {
  return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool isDelimiter(unsigned char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
         c == '}' || c == '/' || c == '%';
}

// Bytes from 0x80 up count as regular, so callers cast to unsigned char first.
bool isRegular(unsigned char c) { return !isWhite(c) && !isDelimiter(c); }

class Parser {
 public:
  Parser(std::string_view text, std::size_t pos) : s_(text), pos_(pos) {}

  std::size_t pos() const { return pos_; }

  void skipSpace() {
    while (pos_ < s_.size()) {
      const auto c = static_cast<unsigned char>(s_[pos_]);
      if (isWhite(c)) {
        ++pos_;
      } else if (c == '%') {
        while (pos_ < s_.size() && s_[pos_] != '\n' && s_[pos_] != '\r') ++pos_;
      } else {
        break;
      }
    }
  }

  // A run of regular characters: a number or a keyword.
  std::string_view word() {
    skipSpace();
    const std::size_t start = pos_;
    while (pos_ < s_.size() && isRegular(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    return s_.substr(start, pos_ - start);
  }

  std::optional<Value> value(int depth) {
    // Arrays and dictionaries pass depth + 1 for what they hold, which bounds the recursion: depth
    // 500 is still read, and 501 makes the whole outermost value fail.
    if (depth > kMaxNesting) return std::nullopt;
    skipSpace();
    if (pos_ >= s_.size()) return std::nullopt;
    const std::size_t start = pos_;
    const char c = s_[pos_];
    if (c == '/') {
      ++pos_;
      while (pos_ < s_.size() && isRegular(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      return atom(Kind::Name, start);
    }
    if (c == '(') return literalString();
    if (c == '<') {
      if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '<') return dictionary(depth);
      const std::size_t end = s_.find('>', pos_);
      if (end == std::string_view::npos) return std::nullopt;
      // The digits are only checked here and stay undecoded in the text. White space between them
      // is allowed, as are an odd number of digits and none at all.
      for (std::size_t i = pos_ + 1; i < end; ++i) {
        const auto h = static_cast<unsigned char>(s_[i]);
        if (!isWhite(h) && !std::isxdigit(h)) return std::nullopt;
      }
      pos_ = end + 1;
      return atom(Kind::String, start);
    }
    if (c == '[') return array(depth);
    const std::string_view w = word();
    if (w.empty()) return std::nullopt;
    if (w == "true" || w == "false") return atom(Kind::Boolean, start);
    if (w == "null") return Value{};
    const Kind number = numberKind(w);
    if (number == Kind::Null) return std::nullopt;
    Value v = atom(number, start);
    // Only an integer can begin a reference, so "1.0 0 R" stays a real and leaves the rest unread.
    if (number == Kind::Integer) referenceAfter(v);
    return v;
  }

  // "num gen obj"
  bool objectHeader(int& num, int& gen) {
    const std::string_view n = word();
    const std::string_view g = word();
    const std::string_view keyword = word();
    // Both words are checked as integers before conversion, and toInt also refuses numbers too
    // large for an int. Object number 0 is refused here, though a reference may carry it.
    return numberKind(n) == Kind::Integer && numberKind(g) == Kind::Integer && keyword == "obj" &&
           toInt(n, num) && toInt(g, gen) && num > 0 && gen >= 0;
  }

  // After an object's value: the offset of the stream's first data byte when "stream" follows.
  std::optional<std::size_t> streamStart() {
    skipSpace();
    if (s_.substr(pos_, 6) != "stream") return std::nullopt;
    std::size_t at = pos_ + 6;
    // Skips one line end, be it CR LF, LF or CR alone: after "stream\r\n" the data starts 8 bytes
    // past the keyword's first letter.
    if (at < s_.size() && s_[at] == '\r') ++at;
    if (at < s_.size() && s_[at] == '\n') ++at;
    return at;
  }

 private:
  // Kind::Null here means "not a number". One leading sign and one point are accepted, and at
  // least one digit is needed: "+.5" and "4." are reals, "-" and "1.2.3" are neither kind.
  static Kind numberKind(std::string_view w) {
    std::size_t i = 0;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
    bool digits = false;
    bool point = false;
    for (; i < w.size(); ++i) {
      if (w[i] >= '0' && w[i] <= '9') {
        digits = true;
      } else if (w[i] == '.' && !point) {
        point = true;
      } else {
        return Kind::Null;
      }
    }
    if (!digits) return Kind::Null;
    return point ? Kind::Real : Kind::Integer;
  }

  static bool toInt(std::string_view w, int& out) {
    // std::from_chars takes a minus but no plus. It also stops at the first character it cannot
    // use, hence the check that it reached the end.
    if (!w.empty() && w[0] == '+') w.remove_prefix(1);
    const auto result = std::from_chars(w.data(), w.data() + w.size(), out);
    return result.ec == std::errc() && result.ptr == w.data() + w.size();
  }

  Value atom(Kind kind, std::size_t start) {
    Value v;
    v.kind = kind;
    v.text = s_.substr(start, pos_ - start);
    return v;
  }

  // "gen R" after an integer turns it into a reference.
  void referenceAfter(Value& v) {
    // Looks two words ahead and goes back when they do not complete a reference. In "[1 2 3]" the
    // 1 is tried with "2" and "3", and the position returns to just after the 1 so that the 2 is
    // read as its own item.
    const std::size_t save = pos_;
    const std::string_view g = word();
    const std::string_view r = word();
    int num = 0, gen = 0;
    if (numberKind(g) == Kind::Integer && r == "R" && toInt(v.text, num) && toInt(g, gen) &&
        num >= 0 && gen >= 0) {
      v.kind = Kind::Reference;
      v.num = num;
      v.gen = gen;
      v.text = {};
      return;
    }
    pos_ = save;
  }

  std::optional<Value> literalString() {
    const std::size_t start = pos_;
    // The position is still on the opening parenthesis, so the loop counts it first. For "(a(b)c)"
    // the count runs 1, 2, 1, 0, and the string ends at 0.
    int open = 0;
    while (pos_ < s_.size()) {
      const char c = s_[pos_++];
      if (c == '\\') {
        // The escaped character is stepped over, so "\)" and "\(" do not change the count.
        ++pos_;
      } else if (c == '(') {
        ++open;
      } else if (c == ')' && --open == 0) {
        return atom(Kind::String, start);
      }
    }
    return std::nullopt;
  }

  std::optional<Value> array(int depth) {
    ++pos_;
    Value v;
    v.kind = Kind::Array;
    for (;;) {
      skipSpace();
      if (pos_ >= s_.size()) return std::nullopt;
      if (s_[pos_] == ']') {
        ++pos_;
        return v;
      }
      auto item = value(depth + 1);
      if (!item) return std::nullopt;
      v.items.push_back(std::move(*item));
    }
  }

  // Keys and values are pushed in pairs, so items has an even length with keys at the even places;
  // Value::find relies on this. An entry that is dropped pushes neither half.
  std::optional<Value> dictionary(int depth) {
    pos_ += 2;
    Value v;
    v.kind = Kind::Dictionary;
    for (;;) {
      skipSpace();
      if (pos_ + 1 < s_.size() && s_[pos_] == '>' && s_[pos_ + 1] == '>') {
        pos_ += 2;
        return v;
      }
      // Covers both a dictionary that is never closed and a key that is not a name.
      if (pos_ >= s_.size() || s_[pos_] != '/') return std::nullopt;
      auto key = value(depth + 1);
      if (!key) return std::nullopt;
      skipSpace();
      // A key without a value, as damaged files have: read as null, as other readers do.
      if (pos_ + 1 < s_.size() && s_[pos_] == '>' && s_[pos_ + 1] == '>') continue;
      auto item = value(depth + 1);
      if (!item) return std::nullopt;
      // A null value is the same as no entry.
      if (item->kind == Kind::Null) continue;
      // The first of two entries with one key wins, as readers take it.
      if (v.find(decodedName(key->text)) != nullptr) continue;
      v.items.push_back(std::move(*key));
      v.items.push_back(std::move(*item));
    }
  }

  std::string_view s_;
  std::size_t pos_;
};

}  // namespace

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decodedName(std::string_view text) {
  if (!text.empty() && text[0] == '/') text.remove_prefix(1);
  if (text.find('#') == std::string_view::npos) return std::string(text);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must be present and hexadecimal: "A#20B" gives "A B", while "A#4" and "A#zz"
    // keep their "#" as it stands.
    if (text[i] == '#' && i + 2 < text.size()) {
      const int hi = hexDigit(text[i + 1]);
      const int lo = hexDigit(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string decodedString(std::string_view text) {
  std::string out;
  if (text.size() >= 2 && text.front() == '<') {
    int high = -1;
    for (const char c : text.substr(1, text.size() - 2)) {
      const int digit = hexDigit(c);
      // Skips white space, and whatever else is not a digit.
      if (digit < 0) continue;
      if (high < 0) {
        high = digit;
      } else {
        out += static_cast<char>(high * 16 + digit);
        high = -1;
      }
    }
    // A last digit without a partner counts as the high half of a byte: "<415>" gives 0x41 0x50.
    if (high >= 0) out += static_cast<char>(high * 16);
    return out;
  }
  // Text without string delimiters comes back unchanged.
  if (text.size() < 2 || text.front() != '(') return std::string(text);
  text = text.substr(1, text.size() - 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      const char e = text[++i];
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        // A backslash before a line end continues the line and adds nothing; CR LF must go as one,
        // or its LF would land in the string.
        case '\r':
          if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
          break;
        case '\n': break;
        default:
          if (e >= '0' && e <= '7') {
            int value = e - '0';
            // Takes at most two more octal digits: "\0053" is byte 5 followed by "3". A value
            // above 255 keeps its low eight bits, so "\501" is 321 and becomes 65, "A".
            for (int k = 0; k < 2 && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7'; ++k) {
              value = value * 8 + (text[++i] - '0');
            }
            out += static_cast<char>(value & 0xff);
          } else {
            // Other escaped characters lose just the backslash, which covers "\(", "\)" and "\\".
            out += e;
          }
      }
    } else if (c == '\r') {
      // An end of line inside a literal reads as a single line feed.
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// The pointer leads into items and holds only until they change. Keys are decoded only when they
// contain "#", which spares a string per key in the usual case.
const Value* Value::find(std::string_view key) const {
  if (kind != Kind::Dictionary) return nullptr;
  for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
    const std::string_view k = items[i].text.substr(1);
    if (k == key || (k.find('#') != std::string_view::npos && decodedName(k) == key)) {
      return &items[i + 1];
    }
  }
  return nullptr;
}

bool Value::isName(std::string_view name) const {
  return kind == Kind::Name && (text.substr(1) == name || decodedName(text) == name);
}

// Nothing after the value is checked, apart from "stream" after a dictionary; a missing "endobj"
// is not noticed.
std::optional<IndirectObject> parseIndirectObject(std::string_view text) {
  Parser parser(text, 0);
  IndirectObject object;
  if (!parser.objectHeader(object.num, object.gen)) return std::nullopt;
  auto value = parser.value(0);
  if (!value) return std::nullopt;
  object.value = std::move(*value);
  if (object.value.kind == Kind::Dictionary) object.streamStart = parser.streamStart();
  return object;
}

std::optional<Value> parseValue(std::string_view text, std::size_t& pos) {
  Parser parser(text, pos);
  auto value = parser.value(0);
  // On failure `pos` stays where the caller set it.
  if (value) pos = parser.pos();
  return value;
}

std::string_view streamData(std::string_view file, std::size_t start,
                            std::optional<long long> declared) {
  if (start > file.size()) return {};
  constexpr std::string_view kEnd = "endstream";
  // Comparing with the bytes that remain, instead of adding to start first, keeps a huge declared
  // length from overflowing.
  if (declared && *declared >= 0 && static_cast<unsigned long long>(*declared) <= file.size() - start) {
    std::size_t at = start + static_cast<std::size_t>(*declared);
    while (at < file.size() && isWhite(static_cast<unsigned char>(file[at]))) ++at;
    if (file.substr(at, kEnd.size()) == kEnd) return file.substr(start, static_cast<std::size_t>(*declared));
  }
  // The search takes the first "endstream" from start on, so data that contains that word is cut
  // there.
  const std::size_t found = file.find(kEnd, start);
  if (found != std::string_view::npos) {
    std::size_t end = found;
    // Removes one line end at most, LF before CR: "ab\r\n" gives "ab", while "ab\n\n" keeps its
    // first LF.
    if (end > start && file[end - 1] == '\n') --end;
    if (end > start && file[end - 1] == '\r') --end;
    return file.substr(start, end - start);
  }
  if (declared && *declared >= 0) {
    return file.substr(start, std::min<std::size_t>(static_cast<std::size_t>(*declared), file.size() - start));
  }
  return file.substr(start);
}

void Printer::token(std::string_view text) {
  if (text.empty()) return;
  // Looks at the last character of the output, whoever wrote it. "1" then "0" becomes "1 0", but
  // "/A" then "/B" becomes "/A/B", since a slash already starts a new token.
  if (!out_.empty() && isRegular(static_cast<unsigned char>(out_.back())) &&
      isRegular(static_cast<unsigned char>(text.front()))) {
    out_ += ' ';
  }
  out_.append(text);
}

void Printer::reference(int num) {
  // Only the number may need a space before it: after "/Parent", 12 gives "/Parent 12 0 R".
  token(pdf::formatInteger(num));
  out_.append(" 0 R");
}

}  // namespace pv::syntax
