#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// PDF objects as they are spelled in a file. Our writers copy numbers, strings and names as the
// very text they were read from, so nothing is rounded, wrapped or respelled on the way through;
// only references are renumbered.
namespace pv::syntax {

enum class Kind : unsigned char { Null, Boolean, Integer, Real, String, Name, Array, Dictionary, Reference };

// One value. Atoms keep their source text (a string with its delimiters, a name with its
// slash); arrays hold their items, dictionaries their keys and values in turn.
struct Value {
  Kind kind = Kind::Null;
  std::string_view text;
  int num = 0;  // a reference's object number and generation
  int gen = 0;
  std::vector<Value> items;

  bool isDictionary() const { return kind == Kind::Dictionary; }
  // The value of `key` (a name without its slash, as spelled without # escapes), or null.
  const Value* find(std::string_view key) const;
  // Whether this is the name `name` (without its slash).
  bool isName(std::string_view name) const;
};

// A hexadecimal digit's value, in either case; -1 for any other character.
int hexDigit(char c);

// A name's text without its slash and with #xx escapes decoded.
std::string decodedName(std::string_view text);

// A string's bytes: a literal's escapes or a hex string's digits decoded.
std::string decodedString(std::string_view text);

// Real files nest a handful of levels; far deeper nesting is hostile.
inline constexpr int kMaxNesting = 500;

// An indirect object as found at the start of `text`: "num gen obj", its value, and where the
// stream's data would start when a `stream` keyword follows the value.
struct IndirectObject {
  int num = 0;
  int gen = 0;
  Value value;
  std::optional<std::size_t> streamStart;  // offset into `text` of the first data byte
};

// Parses "num gen obj value" at the start of `text`; nothing when it is not well formed.
std::optional<IndirectObject> parseIndirectObject(std::string_view text);

// Parses one value at `pos` in `text` (as in an object stream), advancing `pos` past it;
// nothing when it is not well formed.
std::optional<Value> parseValue(std::string_view text, std::size_t& pos);

// The data of a stream whose bytes start at `start` in `file`: `declared` bytes when
// "endstream" really follows them; otherwise up to the next "endstream" (less the end-of-line
// before it), as a careful reader recovers a wrong /Length; without any "endstream", the
// declared length cut at the end of the file. Never reaches past the stream's own end.
std::string_view streamData(std::string_view file, std::size_t start, std::optional<long long> declared);

// Writing PDF tokens: a space is put only where two tokens would run together.
class Printer {
 public:
  explicit Printer(std::string& out) : out_(out) {}
  // A token of its own, separated from the one before when they would run together.
  void token(std::string_view text);
  // A reference to object `num` of generation 0.
  void reference(int num);

 private:
  std::string& out_;
};

}  // namespace pv::syntax
