#pragma once

#include <hb.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pv/bytes.h"

// TrueType and OpenType programs through HarfBuzz: whether a web view can use one, which
// characters it has, and subsets of it for embedding.
namespace pv::fonts {

enum class Outlines { None, TrueType, Cff };

// A font program, parsed once. The bytes must outlive the object unchanged.
class FontProgram {
 public:
  explicit FontProgram(ByteView bytes);
  ~FontProgram();
  FontProgram(const FontProgram&) = delete;
  FontProgram& operator=(const FontProgram&) = delete;

  // Whether HarfBuzz found glyphs in it at all (Type 1 programs and damaged ones have none).
  bool parsed() const;

  // TrueType or OpenType (CFF) outlines in a complete sfnt with a Unicode character map: what a
  // web view can register as a font face and draw text with.
  bool webLoadable() const;

  Outlines outlines() const;

  // Whether the character map gives a real glyph (not .notdef) for every character.
  bool hasGlyphs(std::u32string_view text) const;

  hb_face_t* face() const { return face_; }

 private:
  bool hasTable(hb_tag_t tag) const;
  bool hasUnicodeMap() const;

  ByteView bytes_;
  hb_blob_t* blob_ = nullptr;
  hb_face_t* face_ = nullptr;
  hb_font_t* font_ = nullptr;
};

// A program cut down to the glyphs of some characters, with what a PDF font needs to know of it.
// Glyph ids are the subset's own (0 is .notdef).
struct FontSubset {
  Bytes program;
  Outlines outlines = Outlines::None;
  std::map<char32_t, unsigned> glyphs;  // character → glyph
  std::map<unsigned, int> widths;        // glyph → advance in 1/1000 em
  int ascent = 0;                        // in 1/1000 em
  int descent = 0;
  int bbox[4] = {0, 0, 0, 0};
  double italicAngle = 0;
};

// The subset of `program` that draws `characters`; nothing when HarfBuzz cannot subset it or a
// character has no glyph in it.
std::optional<FontSubset> subsetProgram(const FontProgram& program, std::u32string_view characters);

}  // namespace pv::fonts
