/*
 * Opens a font file through HarfBuzz, answers questions about its tables and character map, and
 * cuts it down to the glyphs a text needs. A FontProgram borrows its bytes without copying; table
 * checks go through its face, glyph lookups through its font. subsetProgram subsets that face,
 * then opens the result as a second FontProgram to read back glyph ids, widths and metrics, with
 * lengths scaled by perMille.
 */
#include "fonts/font_program.h"

#include <hb-subset.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace pv::fonts {
namespace {

template <typename T, void (*Destroy)(T*)>
struct HbDeleter {
  void operator()(T* handle) const { Destroy(handle); }
};
using BlobHandle = std::unique_ptr<hb_blob_t, HbDeleter<hb_blob_t, hb_blob_destroy>>;
using FaceHandle = std::unique_ptr<hb_face_t, HbDeleter<hb_face_t, hb_face_destroy>>;
using FontHandle = std::unique_ptr<hb_font_t, HbDeleter<hb_font_t, hb_font_destroy>>;
using InputHandle =
    std::unique_ptr<hb_subset_input_t, HbDeleter<hb_subset_input_t, hb_subset_input_destroy>>;

// Font tables are big-endian. Nothing here checks the length, so callers make sure that at + 1
// lies inside the table.
unsigned readU16(const char* data, unsigned at) {
  return (static_cast<unsigned char>(data[at]) << 8) | static_cast<unsigned char>(data[at + 1]);
}

// Two's complement by hand: 0xFF38 is 65336, at least 0x8000, so it becomes 65336 - 65536 = -200.
int readS16(const char* data, unsigned at) {
  const unsigned value = readU16(data, at);
  return value >= 0x8000 ? static_cast<int>(value) - 0x10000 : static_cast<int>(value);
}

// A table's bytes; empty when the face has no such table.
struct Table {
  BlobHandle blob;
  const char* data = nullptr;
  unsigned length = 0;

  // Holds a reference to the blob, so `data` is valid only while this object lives.
  Table(hb_face_t* face, hb_tag_t tag) : blob(hb_face_reference_table(face, tag)) {
    data = hb_blob_get_data(blob.get(), &length);
  }
};

// Rounds to the nearest unit: 1229 in a font of 2048 units per em gives 600.1, so 600. upem must
// not be 0.
int perMille(double units, unsigned upem) {
  return static_cast<int>(std::lround(units * 1000.0 / upem));
}

}  // namespace

FontProgram::FontProgram(ByteView bytes) : bytes_(bytes) {
  blob_ = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                         static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr,
                         nullptr);
  face_ = hb_face_create(blob_, 0);
  font_ = hb_font_create(face_);
}

FontProgram::~FontProgram() {
  hb_font_destroy(font_);
  hb_face_destroy(face_);
  hb_blob_destroy(blob_);
}

bool FontProgram::parsed() const { return hb_face_get_glyph_count(face_) > 0; }

bool FontProgram::hasTable(hb_tag_t tag) const { return Table(face_, tag).length > 0; }

Outlines FontProgram::outlines() const {
  if (hasTable(HB_TAG('g', 'l', 'y', 'f')) && hasTable(HB_TAG('l', 'o', 'c', 'a'))) {
    return Outlines::TrueType;
  }
  if (hasTable(HB_TAG('C', 'F', 'F', ' '))) return Outlines::Cff;
  return Outlines::None;
}

bool FontProgram::hasUnicodeMap() const {
  const Table cmap(face_, HB_TAG('c', 'm', 'a', 'p'));
  if (cmap.length < 4) return false;
  const unsigned count = readU16(cmap.data, 2);
  // Records of 8 bytes follow a 4-byte header. The second condition keeps both reads inside a
  // table shorter than its count claims: with 12 bytes, i = 1 would need 16, so the loop ends.
  for (unsigned i = 0; i < count && 4 + 8 * i + 4 <= cmap.length; ++i) {
    const unsigned platform = readU16(cmap.data, 4 + 8 * i);
    const unsigned encoding = readU16(cmap.data, 4 + 8 * i + 2);
    // Platform 0 is Unicode; on platform 3, Windows, encoding 1 covers the Basic Multilingual
    // Plane and 10 all of Unicode.
    if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) return true;
  }
  return false;
}

bool FontProgram::webLoadable() const {
  // A bare CFF or Type 1 program does not start like an sfnt; web views take only sfnts.
  if (bytes_.size() < 12) return false;
  const std::string_view magic(reinterpret_cast<const char*>(bytes_.data()), 4);
  // The length is given because this tag holds NUL bytes, at which a plain literal would end.
  const bool sfnt = magic == std::string_view("\0\1\0\0", 4) || magic == "true" || magic == "OTTO";
  if (!sfnt || !parsed() || outlines() == Outlines::None) return false;
  for (const hb_tag_t tag : {HB_TAG('h', 'e', 'a', 'd'), HB_TAG('h', 'h', 'e', 'a'),
                             HB_TAG('h', 'm', 't', 'x'), HB_TAG('m', 'a', 'x', 'p')}) {
    if (!hasTable(tag)) return false;
  }
  return hasUnicodeMap();
}

bool FontProgram::hasGlyphs(std::u32string_view text) const {
  for (const char32_t c : text) {
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(font_, c, &glyph) || glyph == 0) return false;
  }
  return true;
}

std::optional<FontSubset> subsetProgram(const FontProgram& program, std::u32string_view characters) {
  InputHandle input(hb_subset_input_create_or_fail());
  if (!input) return std::nullopt;
  hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
  for (const char32_t c : characters) hb_set_add(unicodes, c);
  // Shaping tables are of no use to text drawn glyph by glyph, and are often the bulk of a font.
  hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (const hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'),
                             HB_TAG('G', 'D', 'E', 'F'), HB_TAG('k', 'e', 'r', 'n')}) {
    hb_set_add(dropped, tag);
  }
  FaceHandle face(hb_subset_or_fail(program.face(), input.get()));
  if (!face) return std::nullopt;
  BlobHandle blob(hb_face_reference_blob(face.get()));
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob.get(), &length);
  if (length == 0) return std::nullopt;

  FontSubset subset;
  subset.program.assign(data, data + length);
  // Parse what was written, so glyph ids and metrics are those of the embedded program.
  const FontProgram written(subset.program);
  subset.outlines = written.outlines();
  const unsigned upem = std::max(1u, hb_face_get_upem(written.face()));
  // A new HarfBuzz font takes the face's units per em as its scale, so advances and extents come
  // out in font units, ready for perMille.
  FontHandle font(hb_font_create(written.face()));
  for (const char32_t c : characters) {
    hb_codepoint_t glyph = 0;
    // One character without a glyph discards the whole result, so callers never get a partial
    // subset.
    if (!hb_font_get_nominal_glyph(font.get(), c, &glyph) || glyph == 0) return std::nullopt;
    subset.glyphs[c] = glyph;
    subset.widths[glyph] = perMille(hb_font_get_glyph_h_advance(font.get(), glyph), upem);
  }
  hb_font_extents_t extents{};
  hb_font_get_h_extents(font.get(), &extents);
  subset.ascent = perMille(extents.ascender, upem);
  subset.descent = perMille(extents.descender, upem);
  const Table head(written.face(), HB_TAG('h', 'e', 'a', 'd'));
  // Bytes 36 to 43 hold xMin, yMin, xMax and yMax as signed 16-bit values, hence the minimum of
  // 44; a shorter table leaves the box at zeros.
  if (head.length >= 44) {
    for (int i = 0; i < 4; ++i) subset.bbox[i] = perMille(readS16(head.data, 36 + 2 * i), upem);
  }
  const Table post(written.face(), HB_TAG('p', 'o', 's', 't'));
  if (post.length >= 8) {
    // 16.16 fixed point with the sign in the upper half: -12.5 is stored as -13 and 0x8000, giving
    // -13 + 0.5.
    subset.italicAngle = readS16(post.data, 4) + readU16(post.data, 6) / 65536.0;
  }
  return subset;
}

}  // namespace pv::fonts
