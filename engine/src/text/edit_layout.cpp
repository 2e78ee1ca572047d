#include "pv/layout.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string_view>

#include "fonts/font_program.h"
#include "mupdf/context.h"
#include "pv/error.h"
#include "render/pdf_document.h"
#include "syntax/pdf_number.h"
#include "text/base64.h"
#include "text/page_text.h"
#include "text/text_run.h"
#include "text/utf8.h"

namespace pv {
namespace {

// Text drawn wholly outside the page is invisible, so it is not offered for retyping. Ligatures
// come out as their letters: retyping works on what a reader sees as the word.
constexpr int kLayoutFlags = FZ_STEXT_MEDIABOX_CLIP;

// A line whose direction leans further than this from the page's horizontal is turned text.
constexpr double kHorizontal = 0.999;

// Retyped text is drawn with its baseline this many sizes below the word's top. A word's top is
// put there from its own baseline, so that new text sits on the old line whatever the font's
// ascent; it still clears capitals and ascenders, which rise about 0.75 of the size.
constexpr double kBaselineDrop = 0.82;

constexpr const char* kSerifList = "\"Times New Roman\", Times, serif";
constexpr const char* kSansList = "Arial, Helvetica, sans-serif";
constexpr const char* kMonoList = "\"Courier New\", Courier, monospace";

bool contains(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

// A subset's name starts with six capitals and a plus ("ABCDEF+Garamond").
std::string_view withoutSubsetTag(std::string_view name) {
  if (name.size() > 7 && name[6] == '+' &&
      std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; })) {
    return name.substr(7);
  }
  return name;
}

// What the font looks like, from its name first: MuPDF's serif flag is set for every font it
// cannot classify, so only its fixed-pitch, bold and italic flags (read from the program) help.
LayoutFontDescription describe(std::string_view name, const fz_font_flags_t& flags) {
  std::string s(withoutSubsetTag(name));
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  LayoutFontDescription font;
  // TeX's fonts go by short names: CMTT (typewriter), CMSS (sans), CMR, CMBX, CMTI and the EC
  // fonts' SFRM, SFBX… (roman).
  const bool mono =
      flags.is_mono || contains(s, {"courier", "mono", "consol", "menlo", "cmtt", "sftt", "typewriter"});
  const bool sans = contains(s, {"sans", "arial", "helvetica", "verdana", "calibri", "cmss", "sfss"});
  const bool serif =
      !sans && contains(s, {"times", "serif", "georgia", "cambria", "garamond", "roman", "minion",
                            "palatino", "bookman", "baskerville", "century", "schoolbook",
                            "charter", "utopia", "libertin", "cmr", "cmbx", "cmti", "cmsl",
                            "sfrm", "sfbx", "sfti", "sfsl", "nimbusrom"});
  font.substitute = mono ? kMonoList : serif ? kSerifList : kSansList;
  font.bold = flags.is_bold ||
              contains(s, {"bold", "black", "heavy", "semibold", "demi", "cmbx", "sfbx"});
  font.italic = flags.is_italic || contains(s, {"italic", "oblique", "cmti", "cmsl", "sfti", "sfsl"});
  return font;
}

std::string hexDigest(const std::array<unsigned char, 16>& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < 4; ++i) {
    out += kDigits[digest[i] >> 4];
    out += kDigits[digest[i] & 15];
  }
  return out;
}

// The fonts met while reading, by key. Each font is kept alive until the reading ends, so that
// its address names it and no other font can come to have that address meanwhile.
class FontTable {
 public:
  FontTable(fz_context* ctx, std::map<std::string, LayoutFontDescription>& fonts)
      : ctx_(ctx), fonts_(fonts) {}
  ~FontTable() {
    for (const auto& entry : keys_) fz_drop_font(ctx_, entry.first);
  }
  FontTable(const FontTable&) = delete;
  FontTable& operator=(const FontTable&) = delete;

  const std::string& keyOf(fz_font* font) {
    if (const auto found = keys_.find(font); found != keys_.end()) return found->second;
    std::array<unsigned char, 16> digest{};
    // Only MuPDF's own fonts and Type 3 fonts lack a program here; none of them is loadable.
    if (font->buffer != nullptr) fz_font_digest(ctx_, font, digest.data());
    const std::string name = font->name[0] != '\0' ? fz_font_name(ctx_, font) : "font";
    std::string key = name;
    if (const auto taken = digests_.find(key); taken != digests_.end() && taken->second != digest) {
      key = name + "#" + hexDigest(digest);
    }
    if (digests_.emplace(key, digest).second) fonts_[key] = describeProgram(font, name);
    fz_keep_font(ctx_, font);
    return keys_.emplace(font, key).first->second;
  }

 private:
  LayoutFontDescription describeProgram(fz_font* font, const std::string& name) {
    const fz_font_flags_t* flags = fz_font_flags(font);
    LayoutFontDescription description = describe(name, *flags);
    // MuPDF draws fonts the document does not carry with programs of its own, held as shared
    // data: those are not the document's and must not be offered as its font.
    const bool embedded =
        font->buffer != nullptr && font->buffer->shared == 0 && flags->ft_substitute == 0;
    if (!embedded) return description;
    const ByteView program(font->buffer->data, font->buffer->len);
    if (fonts::FontProgram(program).webLoadable()) {
      description.loadable = true;
      description.data.assign(program.begin(), program.end());
    }
    return description;
  }

  fz_context* ctx_;
  std::map<std::string, LayoutFontDescription>& fonts_;
  std::map<fz_font*, std::string> keys_;
  std::map<std::string, std::array<unsigned char, 16>> digests_;
};

bool isWordBreak(int c) {
  return c == ' ' || c == '\t' || c == 0xA0 || (c >= 0x2000 && c <= 0x200B) || c == 0x3000;
}

std::string hexColour(int rgb) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "#";
  for (int shift = 20; shift >= 0; shift -= 4) out += kDigits[(rgb >> shift) & 15];
  return out;
}

// The words of one page: split at white space within each line that runs left to right.
void collectWords(const fz_stext_page& text, const fz_rect& bounds, FontTable& fonts,
                  std::vector<LayoutWord>& words) {
  for (const fz_stext_block* block = text.first_block; block; block = block->next) {
    if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
      if (line->dir.x < kHorizontal) continue;
      LayoutWord word;
      bool open = false;
      auto flush = [&] {
        if (open && !word.text.empty()) words.push_back(std::move(word));
        word = LayoutWord{};
        open = false;
      };
      for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
        if (isWordBreak(ch->c)) {
          flush();
          continue;
        }
        const fz_quad& q = ch->quad;
        const double left = std::min({q.ul.x, q.ll.x, q.ur.x, q.lr.x}) - bounds.x0;
        const double right = std::max({q.ul.x, q.ll.x, q.ur.x, q.lr.x}) - bounds.x0;
        const double top = ch->origin.y - kBaselineDrop * ch->size - bounds.y0;
        const double bottom = std::max({q.ul.y, q.ll.y, q.ur.y, q.lr.y}) - bounds.y0;
        if (!open) {
          open = true;
          word.x0 = left;
          word.x1 = right;
          word.top = top;
          word.bottom = bottom;
          word.size = ch->size;
          word.color = hexColour(ch->color & 0xFFFFFF);
          word.font = ch->font != nullptr ? fonts.keyOf(ch->font) : "font";
        } else {
          word.x0 = std::min(word.x0, left);
          word.x1 = std::max(word.x1, right);
          word.top = std::min(word.top, top);
          word.bottom = std::max(word.bottom, bottom);
        }
        text::appendUtf8(word.text, ch->c);
      }
      flush();
    }
  }
}

// A length in JSON: to 1/1000 point, whatever the process locale.
std::string number(double value) { return pdf::formatReal(value, 3); }

// `text` as a JSON string. Bytes that are not UTF-8 (a damaged font name) become U+FFFD.
void appendJsonString(std::string& out, std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += '"';
  const bool ascii =
      std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const std::u32string wide = ascii ? std::u32string() : text::decodeUtf8(text);
  const std::size_t length = ascii ? text.size() : wide.size();
  for (std::size_t i = 0; i < length; ++i) {
    const char32_t c = ascii ? static_cast<char32_t>(text[i]) : wide[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      out += "\\u00";
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    } else {
      text::appendUtf8(out, static_cast<int>(c));
    }
  }
  out += '"';
}

}  // namespace

EditLayout editLayout(ByteView pdf, const TextOptions& options) {
  text::TextRun run(options);
  run.check();
  const auto doc = mupdf::PdfDocument::open(pdf, options.password);
  fz_context* ctx = mupdf::threadContext();
  fz_stext_options stextOptions{};
  stextOptions.flags = kLayoutFlags;

  EditLayout layout;
  FontTable fonts(ctx, layout.fonts);
  for (int i = 0; i < doc->pageCount(); ++i) {
    run.check();
    const fz_rect& bounds = doc->pageBounds(i);
    LayoutPage page;
    page.width = mupdf::rectWidth(bounds);
    page.height = mupdf::rectHeight(bounds);
    const bool wanted = !options.onlyPages || std::find(options.onlyPages->begin(),
                                                        options.onlyPages->end(),
                                                        i) != options.onlyPages->end();
    if (wanted) {
      mupdf::StextPageHandle text(
          text::readStructuredText(ctx, doc->get(), i, &stextOptions, run.cookie(),
                                   text::PagePart::ContentOnly));
      run.check();
      if (!text) {
        mupdf::raiseCaught(ctx, Error::Kind::Parse,
                           "cannot read the text of page " + std::to_string(i + 1));
      }
      collectWords(*text, bounds, fonts, page.words);
    }
    layout.pages.push_back(std::move(page));
  }
  return layout;
}

std::string editLayoutJson(const EditLayout& layout) {
  // Written by hand: a manual's layout has tens of thousands of words, and building them as JSON
  // values first took a third of the whole call.
  std::string out;
  out.reserve(64 + layout.pages.size() * 64);
  out += "{\"pages\":[";
  for (std::size_t p = 0; p < layout.pages.size(); ++p) {
    const LayoutPage& page = layout.pages[p];
    if (p > 0) out += ',';
    out += "{\"width\":" + number(page.width) + ",\"height\":" + number(page.height) +
           ",\"words\":[";
    for (std::size_t i = 0; i < page.words.size(); ++i) {
      const LayoutWord& w = page.words[i];
      if (i > 0) out += ',';
      out += "{\"text\":";
      appendJsonString(out, w.text);
      out += ",\"x0\":" + number(w.x0) + ",\"x1\":" + number(w.x1) + ",\"top\":" +
             number(w.top) + ",\"bottom\":" + number(w.bottom) + ",\"size\":" + number(w.size) +
             ",\"color\":";
      appendJsonString(out, w.color);
      out += ",\"font\":";
      appendJsonString(out, w.font);
      out += '}';
    }
    out += "]}";
  }
  out += "],\"fonts\":{";
  bool first = true;
  for (const auto& [key, font] : layout.fonts) {
    if (!first) out += ',';
    first = false;
    appendJsonString(out, key);
    out += ":{\"substitute\":";
    appendJsonString(out, font.substitute);
    out += std::string(",\"bold\":") + (font.bold ? "true" : "false") +
           ",\"italic\":" + (font.italic ? "true" : "false") +
           ",\"loadable\":" + (font.loadable ? "true" : "false");
    if (font.loadable) out += ",\"data\":\"" + text::encodeBase64(font.data) + "\"";
    out += '}';
  }
  out += "}}";
  return out;
}

}  // namespace pv
