/*
 * Replaces words on PDF pages: the old text is erased, its box is covered in a background colour,
 * and the new text is drawn on top. Records are checked and decoded before the input is touched;
 * then the erased copy is loaded, the edits are grouped by page, and each group is drawn as one
 * overlay. Planning has to be complete for all edits before the first page is drawn, because a
 * font program is embedded once, with the characters gathered from the whole call. Text that its
 * own font cannot supply is drawn in a standard font instead.
 */
#include "pv/text_edits.h"

#include <nlohmann/json.hpp>
#include <qpdf/Buffer.hh>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>

#include "fonts/font_program.h"
#include "fonts/standard_font.h"
#include "ops/colour.h"
#include "ops/erase_text.h"
#include "ops/page_overlay.h"
#include "ops/qpdf_guard.h"
#include "pdf/object_copier.h"
#include "pdf/qpdf_document.h"
#include "pv/error.h"
#include "syntax/pdf_number.h"
#include "text/base64.h"
#include "text/utf8.h"

namespace pv {
namespace {

using ops::Rgb;

// Used when a layout font names no substitute; pickStandardFont() reads it as Helvetica, as "sans"
// rules out the serif family.
constexpr const char* kDefaultSubstitute = "Arial, Helvetica, sans-serif";
constexpr const char* kDarkText = "#111827";
constexpr const char* kLightText = "#ffffff";
// A contrast ratio, which runs from 1 for equal colours to 21 for black on white. Below this limit
// the requested text colour is replaced.
constexpr double kMinimumContrast = 2.2;
// The baseline sits this far below the word's top, in units of the font size.
constexpr double kBaselineDrop = 0.82;
// The cover reaches this far past the word's box on every side, in points.
constexpr double kCoverMargin = 1;

// Since this does not return, callers can use a value directly after the check that guards it.
[[noreturn]] void refuse(const std::string& message) {
  throw Error(Error::Kind::InvalidArgument, message);
}

// Turns an sRGB channel from 0 to 255 into linear light from 0 to 1; luminance may only be summed
// from linear values.
double linearised(int channel) {
  const double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1.
double luminance(const Rgb& c) {
  return 0.2126 * linearised(c.r) + 0.7152 * linearised(c.g) + 0.0722 * linearised(c.b);
}

std::string lowered(std::string_view text) {
  std::string out(text);
  // The lambda takes an unsigned char because std::tolower is undefined for negative values, which
  // a plain char can hold.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool contains(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

// Copies the bytes, so the PDF stream does not depend on how long the caller's view stays valid.
std::shared_ptr<Buffer> buffer(ByteView bytes) {
  auto out = std::make_shared<Buffer>(bytes.size());
  if (!bytes.empty()) std::memcpy(out->getBuffer(), bytes.data(), bytes.size());
  return out;
}

std::string num(double value) { return pdf::formatReal(value); }

// Writes the low 16 bits, highest digit first: 31 becomes 001F. Higher bits are dropped.
std::string hex4(unsigned value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 15];
  return out;
}

// The character as UTF-16BE hex digits, for a ToUnicode map.
std::string utf16Hex(char32_t c) {
  // Characters beyond U+FFFF need a surrogate pair. For U+1F600, v is F600, which gives D83D and
  // DE00.
  if (c < 0x10000) return hex4(c);
  const char32_t v = c - 0x10000;
  return hex4(0xD800 + (v >> 10)) + hex4(0xDC00 + (v & 0x3FF));
}

// The map from our glyph codes back to the characters they show, so the text stays searchable
// and copyable.
std::string toUnicodeMap(const std::map<char32_t, unsigned>& glyphs) {
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // A bfchar section may hold at most 100 entries.
  std::vector<std::pair<unsigned, char32_t>> entries;
  // The pairs are turned round so that sorting puts them in order of glyph code.
  for (const auto& [c, glyph] : glyphs) entries.emplace_back(glyph, c);
  std::sort(entries.begin(), entries.end());
  // With 250 entries this writes sections of 100, 100 and 50, each led by its own count.
  for (std::size_t i = 0; i < entries.size(); i += 100) {
    const std::size_t n = std::min<std::size_t>(100, entries.size() - i);
    out += pdf::formatInteger(static_cast<int64_t>(n)) + " beginbfchar\n";
    for (std::size_t k = i; k < i + n; ++k) {
      out += "<" + hex4(entries[k].first) + "> <" + utf16Hex(entries[k].second) + ">\n";
    }
    out += "endbfchar\n";
  }
  out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return out;
}

// The font's PostScript name for the PDF: the key without a subset tag, letters, digits and
// hyphens only, behind a tag of our own made from what the subset holds.
std::string subsetFontName(const std::string& key, const std::u32string& characters) {
  std::string_view name = key;
  // Drops a tag such as "ABCDEF+"; only the plus sign in seventh place and a name after it are
  // checked.
  if (name.size() > 7 && name[6] == '+') name = name.substr(7);
  std::string clean;
  for (const char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') clean += c;
  }
  if (clean.empty()) clean = "Font";
  // Hashes the full key and then the characters in their order, so equal input gives an equal tag,
  // while another selection from the same font normally gets a different one.
  std::uint32_t hash = 2166136261u;
  for (const char c : key) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  for (const char32_t c : characters) hash = (hash ^ static_cast<std::uint32_t>(c)) * 16777619u;
  std::string tag;
  // Takes six base-26 digits from the hash, lowest first, with 0 as A and 25 as Z.
  for (int i = 0; i < 6; ++i) {
    tag += static_cast<char>('A' + hash % 26);
    hash /= 26;
  }
  return tag + "+" + clean;
}

// A composite font over the subset: character codes are the subset's glyph ids, two bytes each.
QPDFObjectHandle embedSubset(QPDF& pdf, const fonts::FontSubset& subset, const std::string& name) {
  // The outline kind decides several entries that have to agree: the font file key, /Length1 or
  // /Subtype, the CIDFont subtype and the glyph map.
  const bool trueType = subset.outlines == fonts::Outlines::TrueType;
  auto file = QPDFObjectHandle::newStream(&pdf);
  // The null filter and parameters declare the program to be stored as plain, unencoded bytes.
  file.replaceStreamData(buffer(subset.program), QPDFObjectHandle::newNull(),
                         QPDFObjectHandle::newNull());
  if (trueType) {
    file.getDict().replaceKey(
        "/Length1", QPDFObjectHandle::newInteger(static_cast<long long>(subset.program.size())));
  } else {
    file.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/OpenType"));
  }
  // /CapHeight reuses the ascent and /StemV is a fixed value; neither is measured from the font.
  auto descriptor = QPDFObjectHandle::parse(
      "<< /Type /FontDescriptor /Flags 4 /FontBBox [" + pdf::formatInteger(subset.bbox[0]) + " " +
      pdf::formatInteger(subset.bbox[1]) + " " + pdf::formatInteger(subset.bbox[2]) + " " +
      pdf::formatInteger(subset.bbox[3]) + "] /ItalicAngle " + num(subset.italicAngle) +
      " /Ascent " + pdf::formatInteger(subset.ascent) + " /Descent " +
      pdf::formatInteger(subset.descent) + " /CapHeight " + pdf::formatInteger(subset.ascent) +
      " /StemV 80 >>");
  descriptor.replaceKey("/FontName", QPDFObjectHandle::newName("/" + name));
  descriptor.replaceKey(trueType ? "/FontFile2" : "/FontFile3", pdf.makeIndirectObject(file));

  std::string widths = "[";
  // Each glyph gets a list of its own, as in "3 [556] 7 [600]". A glyph left out would be spaced
  // by /DW, 1000 units.
  for (const auto& [glyph, width] : subset.widths) {
    widths += pdf::formatInteger(glyph) + " [" + pdf::formatInteger(width) + "] ";
  }
  widths += "]";
  auto cidFont = QPDFObjectHandle::parse(
      std::string("<< /Type /Font /Subtype ") + (trueType ? "/CIDFontType2" : "/CIDFontType0") +
      " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 1000 /W " +
      widths + " >>");
  cidFont.replaceKey("/BaseFont", QPDFObjectHandle::newName("/" + name));
  cidFont.replaceKey("/FontDescriptor", pdf.makeIndirectObject(descriptor));
  // Identity makes a character code equal to the glyph id in the TrueType program. The entry
  // applies to /CIDFontType2 only.
  if (trueType) cidFont.replaceKey("/CIDToGIDMap", QPDFObjectHandle::newName("/Identity"));

  // Identity-H reads the shown string as two-byte codes, which is why write() puts out four hex
  // digits per character.
  auto font = QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type0 /Encoding /Identity-H >>");
  font.replaceKey("/BaseFont", QPDFObjectHandle::newName("/" + name));
  auto descendants = QPDFObjectHandle::newArray();
  descendants.appendItem(pdf.makeIndirectObject(cidFont));
  font.replaceKey("/DescendantFonts", descendants);
  font.replaceKey("/ToUnicode", pdf.makeIndirectObject(
                                    QPDFObjectHandle::newStream(&pdf, toUnicodeMap(subset.glyphs))));
  return pdf.makeIndirectObject(font);
}

// A record checked and decoded, with the font decision made before anything is drawn.
struct Edit {
  // Points into the caller's list of records, which has to outlive the edit.
  const TextEditRecord* record;
  std::u32string text;
  // Colour of the cover painted over the old word.
  Rgb fill;
  // Colour of the new text, after readableColour() has weighed it against the background.
  Rgb ink;
  // Set by plan(); while false, the text goes to a standard font.
  bool useProgram = false;
};

// A layout font's program within one call: parsed once, embedded at most once with every
// character the call draws in it.
struct ProgramUse {
  std::unique_ptr<fonts::FontProgram> program;
  // Holds each character once, in order of first appearance over all planned edits.
  std::u32string characters;
  // Tells a subset that failed from one that has not been attempted yet.
  bool tried = false;
  std::optional<fonts::FontSubset> subset;
  // Stays uninitialized unless the subset was made.
  QPDFObjectHandle object;
};

// Draws the edits of one document. Call plan() for every edit first: a character planned after its
// font was embedded would be absent from the subset.
class TextEditWriter {
 public:
  TextEditWriter(QPDF& pdf, const LayoutFonts& fonts) : pdf_(pdf), fonts_(fonts) {}

  // Decides per edit whether its font's own program can draw it, gathering what each program
  // must hold.
  void plan(Edit& edit) {
    // An edit without text only covers the old word and needs no font.
    if (edit.text.empty()) return;
    const auto found = fonts_.find(edit.record->font);
    if (found == fonts_.end() || !found->second.loadable || found->second.bytes.empty()) return;
    // Creates the entry that embedded() later looks up with at(), so useProgram may only be set
    // beyond this point.
    auto& use = programs_[edit.record->font];
    if (!use.program) use.program = std::make_unique<fonts::FontProgram>(found->second.bytes);
    // A program HarfBuzz cannot read is given the benefit of the doubt; if embedding it then
    // fails, the text goes to Helvetica.
    edit.useProgram = !use.program->parsed() || use.program->hasGlyphs(edit.text);
    // Text the program cannot fully show adds nothing to the subset, as the whole edit is drawn in
    // a standard font.
    if (!edit.useProgram) return;
    for (const char32_t c : edit.text) {
      if (use.characters.find(c) == std::u32string::npos) use.characters += c;
    }
  }

  void drawPage(QPDFObjectHandle page, int index, const std::vector<const Edit*>& edits) {
    const ops::PageFrame frame = ops::frameOf(page, index);
    auto owner = ops::resourceOwner(page);
    auto found = owner.isDictionary() ? owner.getKey("/Resources") : owner;
    // The copy keeps new font names out of resources that other pages may share or inherit.
    resources_ = found.isDictionary() ? found.shallowCopy() : QPDFObjectHandle::newDictionary();
    // Names hold only within one page's resources, so the previous page's names must go.
    names_.clear();

    // Every cover first: a phrase's text runs over the boxes of the words it took in, and their
    // covers must not hide it.
    std::string out;
    for (const Edit* edit : edits) cover(out, *edit, frame);
    for (const Edit* edit : edits) {
      if (!edit->text.empty()) write(out, *edit, frame);
    }
    // Set on the page itself even where the resources were inherited, so the additions affect this
    // page alone.
    page.replaceKey("/Resources", resources_);
    overlay_.append(page, ops::framed(frame, out));
  }

 private:
  void cover(std::string& out, const Edit& edit, const ops::PageFrame& frame) {
    const TextEditRecord& r = *edit.record;
    // Records measure down from the top, PDF up from the bottom. On a page 792 high, a box from x
    // 100 to 150, top 100 and bottom 112, becomes the rectangle 99 679 52 14, margin included.
    out += "q\n" + ops::pdfColour(edit.fill) + " rg\n" + num(r.x0 - kCoverMargin) + " " +
           num(frame.h - r.bottom - kCoverMargin) + " " + num(r.x1 - r.x0 + 2 * kCoverMargin) +
           " " + num(r.bottom - r.top + 2 * kCoverMargin) + " re\nf\nQ\n";
  }

  void write(std::string& out, const Edit& edit, const ops::PageFrame& frame) {
    const TextEditRecord& r = *edit.record;
    std::string shown;
    QPDFObjectHandle font;
    if (edit.useProgram) {
      if (auto* use = embedded(r.font)) {
        // Character codes are the subset's own glyph ids, so this string is only meaningful with
        // that subset's font object.
        for (const char32_t c : edit.text) shown += hex4(use->subset->glyphs.at(c));
        shown = "<" + shown + ">";
        font = use->object;
      }
    }
    // Reached when no program was planned and also when embedding one failed. A failed program
    // always falls back to plain Helvetica; otherwise the font's name and CSS choose the face.
    if (!font.isInitialized()) {
      const auto layoutFont = fonts_.find(r.font);
      const char* base =
          edit.useProgram ? "Helvetica"
                          : pickStandardFont(r.font, layoutFont != fonts_.end() ? layoutFont->second.css
                                                                                : std::string_view());
      // The standard fonts share one encoding, so text it lacks fails in Helvetica as well.
      shown = pdf::literalString(fonts::encodeWinAnsi(edit.text));
      font = standard(base);
    }
    const std::string& name = nameFor(font);
    // Td sets the baseline: on a page 792 high, top 100 and size 10 give 792 - 100 - 8.2 = 683.8.
    out += "q\nBT\n" + ops::pdfColour(edit.ink) + " rg\n/" + name + " " + num(r.size) + " Tf\n" +
           num(r.x0) + " " + num(frame.h - r.top - kBaselineDrop * r.size) + " Td\n" + shown +
           " Tj\nET\nQ\n";
  }

  // The program of `key` embedded as a subset; null when it cannot be.
  ProgramUse* embedded(const std::string& key) {
    auto& use = programs_.at(key);
    // A failure is remembered too, so later edits in the same font go straight to the fallback.
    if (!use.tried) {
      use.tried = true;
      use.subset = fonts::subsetProgram(*use.program, use.characters);
      if (use.subset) use.object = embedSubset(pdf_, *use.subset, subsetFontName(key, use.characters));
    }
    return use.subset ? &use : nullptr;
  }

  QPDFObjectHandle standard(const char* baseFont) {
    // One font object per face serves all pages of the document.
    auto& font = standard_[baseFont];
    if (!font.isInitialized()) font = ops::standardFont(pdf_, baseFont);
    return font;
  }

  const std::string& nameFor(QPDFObjectHandle font) {
    // The object id is the key, so the font has to be indirect: direct objects all share the id 0
    // 0. A font used twice on a page is listed once.
    auto [it, added] = names_.try_emplace(font.getObjGen());
    if (added) it->second = ops::addResource(resources_, "/Font", "PvT", font);
    return it->second;
  }

  QPDF& pdf_;
  const LayoutFonts& fonts_;
  // Built from pdf_, so it has to be declared after it.
  ops::OverlayWriter overlay_{pdf_};
  // Keyed by the layout font's name, as in the records.
  std::map<std::string, ProgramUse, std::less<>> programs_;
  std::map<std::string, QPDFObjectHandle, std::less<>> standard_;
  // The resources of the page being drawn; replaced at the start of each drawPage().
  QPDFObjectHandle resources_;
  std::map<QPDFObjGen, std::string> names_;
};

Rgb colourOrRefuse(const std::string& colour) {
  const auto rgb = ops::parseHexColour(colour);
  if (!rgb) refuse("a colour must be #rgb or #rrggbb, not \"" + colour + "\"");
  return *rgb;
}

Edit checked(const TextEditRecord& r) {
  // A value that is NaN or infinite could not be written as a number in the content stream.
  for (const double v : {r.x0, r.x1, r.top, r.bottom, r.size}) {
    if (!std::isfinite(v)) refuse("a text edit's position or size is not a number");
  }
  Edit edit{&r, text::decodeUtf8(r.text), Rgb{255, 255, 255}, Rgb{}};
  // An edit that only removes a word may leave the size at zero. The negated test would refuse NaN
  // as well.
  if (!edit.text.empty() && !(r.size > 0)) refuse("a text edit's size must be positive");
  // A missing or empty background means white.
  const std::string background = r.bg && !r.bg->empty() ? *r.bg : std::string(kLightText);
  edit.fill = colourOrRefuse(background);
  // Checked for its refusal alone: readableColour() does not refuse a malformed colour but puts a
  // default in its place.
  if (r.color) colourOrRefuse(*r.color);
  edit.ink = colourOrRefuse(readableColour(r.color, background));
  return edit;
}

// ---- JSON --------------------------------------------------------------------------------------

using nlohmann::json;

// A field set to null counts as missing. The pointer leads into the object and is valid only as
// long as that is.
const json* optionalField(const json& object, const char* name) {
  const auto found = object.find(name);
  return found == object.end() || found->is_null() ? nullptr : &*found;
}

double number(const json& object, const char* name) {
  const json* value = optionalField(object, name);
  if (value == nullptr || !value->is_number()) {
    refuse(std::string("a text edit needs \"") + name + "\" as a number");
  }
  return value->get<double>();
}

std::string string(const json& object, const char* name) {
  const json* value = optionalField(object, name);
  if (value == nullptr || !value->is_string()) {
    refuse(std::string("\"") + name + "\" must be a string");
  }
  return value->get<std::string>();
}

std::optional<std::string> optionalString(const json& object, const char* name) {
  // Only a missing or null field gives nothing; a value of another type is refused by string().
  if (optionalField(object, name) == nullptr) return std::nullopt;
  return string(object, name);
}

bool flag(const json& object, const char* name) {
  const json* value = optionalField(object, name);
  if (value == nullptr) return false;
  if (!value->is_boolean()) refuse(std::string("\"") + name + "\" must be true or false");
  return value->get<bool>();
}

TextEditRecord recordOf(const json& value) {
  if (!value.is_object()) refuse("a text edit must be an object");
  TextEditRecord r;
  const double page = number(value, "page");
  // The index is read as a double, so 2.0 passes and 2.5 does not. The limit keeps the cast to int
  // within range. Negative indexes pass here and are skipped when pages are drawn.
  if (page != std::floor(page) || std::abs(page) > 1e9) refuse("\"page\" must be a page index");
  r.page = static_cast<int>(page);
  r.x0 = number(value, "x0");
  r.x1 = number(value, "x1");
  if (optionalField(value, "maxWidth") != nullptr) r.maxWidth = number(value, "maxWidth");
  r.top = number(value, "top");
  r.bottom = number(value, "bottom");
  r.size = number(value, "size");
  r.color = optionalString(value, "color");
  r.font = string(value, "font");
  r.text = string(value, "text");
  r.bg = optionalString(value, "bg");
  return r;
}

LayoutFont layoutFont(std::optional<std::string> substitute, bool loadable, Bytes program,
                      bool bold, bool italic, std::optional<std::string> css) {
  LayoutFont font;
  font.substituteCss = substitute && !substitute->empty() ? *substitute : kDefaultSubstitute;
  // A font marked loadable but without data is treated as not loadable, so plan() leaves it to the
  // standard fonts.
  font.loadable = loadable && !program.empty();
  if (font.loadable) font.bytes = std::move(program);
  // Without CSS of its own a font is judged by its substitute, since pickStandardFont() reads this
  // field.
  font.css = css ? *css : font.substituteCss;
  font.bold = bold;
  font.italic = italic;
  return font;
}

}  // namespace

std::string readableColour(const std::optional<std::string>& colour, const std::string& background) {
  const double behind = luminance(ops::parseHexColour(background).value_or(Rgb{}));
  // The replacement colour follows the background: dark text on a light one, white on a dark one.
  const std::string choice = behind > 0.5 ? kDarkText : kLightText;
  if (!colour) return choice;
  const Rgb ink = ops::parseHexColour(*colour).value_or(Rgb{});
  const double front = luminance(ink);
  // Lighter over darker, so the ratio is at least 1 whichever colour is in front; the 0.05 also
  // avoids dividing by zero. Yellow #ffff00 on white gives 1.05 / 0.978, about 1.07, and is
  // replaced by the dark colour.
  const double contrast = (std::max(front, behind) + 0.05) / (std::min(front, behind) + 0.05);
  return contrast >= kMinimumContrast ? ops::hexColour(ink) : choice;
}

const char* pickStandardFont(std::string_view name, std::string_view css) {
  // Name and CSS are searched as one text, so a word in either of them counts.
  const std::string s = lowered(name) + " " + lowered(css);
  const bool bold = contains(s, {"bold", "black", "heavy", "semibold"});
  const bool italic = contains(s, {"italic", "oblique"});
  const bool mono = contains(s, {"courier", "mono"});
  // "sans" has to be excluded because "sans-serif" contains "serif".
  const bool serif =
      contains(s, {"times", "serif", "georgia", "cambria", "garamond"}) && !contains(s, {"sans"});
  static constexpr const char* kFaces[3][4] = {
      {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"},
      {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"},
      {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"}};
  // Monospace takes precedence over serif. The column adds 1 for bold and 2 for italic, so
  // "Georgia Bold Italic" with no CSS lands on row 1, column 3: Times-BoldItalic.
  const int family = mono ? 0 : serif ? 1 : 2;
  return kFaces[family][(bold ? 1 : 0) + (italic ? 2 : 0)];
}

LayoutFonts layoutFontsOf(const EditLayout& layout) {
  LayoutFonts fonts;
  for (const auto& [key, font] : layout.fonts) {
    // No CSS is passed, so the substitute takes its place.
    fonts.emplace(key, layoutFont(font.substitute, font.loadable, font.data, font.bold, font.italic,
                                  std::nullopt));
  }
  return fonts;
}

std::vector<TextEditRecord> parseTextEditRecords(std::string_view text) {
  // With exceptions off, malformed JSON gives a discarded value, which is no array and meets the
  // same refusal.
  const json records = json::parse(text, nullptr, false);
  if (!records.is_array()) refuse("text edits must be a JSON list");
  std::vector<TextEditRecord> out;
  out.reserve(records.size());
  for (const auto& record : records) out.push_back(recordOf(record));
  return out;
}

LayoutFonts parseLayoutFonts(std::string_view text) {
  // Malformed JSON is not an object either, so it is refused here as well.
  const json fonts = json::parse(text, nullptr, false);
  if (!fonts.is_object()) refuse("layout fonts must be a JSON object");
  LayoutFonts out;
  for (const auto& [key, value] : fonts.items()) {
    if (!value.is_object()) refuse("a layout font must be an object");
    const auto data = optionalString(value, "data");
    out.emplace(key, layoutFont(optionalString(value, "substitute"), flag(value, "loadable"),
                                data ? text::decodeBase64(*data) : Bytes{}, flag(value, "bold"),
                                flag(value, "italic"), optionalString(value, "css")));
  }
  return out;
}

Bytes applyTextEdits(ByteView input, const std::vector<TextEditRecord>& records,
                     const LayoutFonts& fonts) {
  std::vector<Edit> edits;
  edits.reserve(records.size());
  // One bad record refuses the whole call before any text has been erased.
  for (const auto& record : records) edits.push_back(checked(record));
  // The words being replaced leave the content, not only the view: otherwise they would still be
  // found, copied and offered for editing again under their cover.
  std::map<int, std::vector<ops::ShownBox>> replaced;
  for (const auto& record : records) {
    replaced[record.page].push_back({record.x0, record.x1, record.top, record.bottom});
  }
  // Without records the input goes on unchanged. Otherwise the source is a view into these bytes,
  // so they have to stay alive until the document is saved.
  const Bytes erased = records.empty() ? Bytes{} : ops::eraseTextIn(input, replaced);
  const ByteView source = records.empty() ? input : ByteView(erased);
  const pdf::ClassicNumbers numbers;
  return ops::qpdfErrorsAsParse([&] {
    auto pdf = pdf::load(source, pdf::LoadMode::Strict);
    // A copy: adding objects to the document must not pull the page list from under the loop.
    const std::vector<QPDFObjectHandle> pages = pdf->getAllPages();
    TextEditWriter writer(*pdf, fonts);
    // Holds pointers into the edits, so that list must not grow from here on.
    std::map<int, std::vector<const Edit*>> byPage;
    for (auto& edit : edits) {
      const int page = edit.record->page;
      // An edit for a page the document does not have is left out without an error.
      if (page < 0 || page >= static_cast<int>(pages.size())) continue;
      writer.plan(edit);
      // Edits keep the order of the records within a page, so where texts overlap the later one
      // lies on top.
      byPage[page].push_back(&edit);
    }
    // Runs after the planning loop has ended, when each font's set of characters is final.
    for (const auto& [index, onPage] : byPage) {
      writer.drawPage(pages[static_cast<std::size_t>(index)], index, onPage);
    }
    pdf::stampProducerAndDates(*pdf);
    return pdf::save(*pdf);
  });
}

}  // namespace pv
