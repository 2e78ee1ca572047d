#include "pv/marking.h"

#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "fonts/standard_font.h"
#include "ops/page_overlay.h"
#include "ops/qpdf_guard.h"
#include "pdf/qpdf_document.h"
#include "pv/error.h"
#include "syntax/pdf_number.h"
#include "text/utf8.h"

namespace pv {
namespace {

using fonts::FontMetrics;
using ops::frameOf;
using ops::PageFrame;

constexpr double kCos45 = 0.70710678118654752440;

constexpr int kWatermarkMaxSize = 48;
constexpr int kWatermarkMinSize = 10;
constexpr double kWatermarkDiagonalShare = 0.9;
constexpr double kWatermarkOpacity = 0.35;

constexpr double kPageNumberSize = 10;
constexpr double kPageNumberBaseline = 18;

constexpr int kBatesMaxDigits = 12;
// Labels are exact decimal numbers; past 2^53 a double no longer holds every whole number.
constexpr double kBatesMaxStart = 9007199254740992.0;

constexpr double kStampMinSize = 8;
constexpr double kStampStrokeOpacity = 0.9;
constexpr std::u32string_view kStampDefault = U"CONFIDENTIAL";

struct Rgb {
  double r, g, b;
};
constexpr Rgb kWatermarkGrey{0.6, 0.6, 0.6};
constexpr Rgb kPageNumberGrey{0.3, 0.3, 0.3};
constexpr Rgb kBatesGrey{0.25, 0.25, 0.25};
constexpr Rgb kStampRed{0.8, 0.13, 0.13};

// Sizes are rounded to whole points with halves going up.
double roundHalfUp(double value) { return std::floor(value + 0.5); }

// White space as the text fields' trimming sees it.
constexpr char32_t kSpaces[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0xA0,
                                0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF};

bool isSpace(char32_t c) {
  return (c >= 0x2000 && c <= 0x200A) ||
         std::find(std::begin(kSpaces), std::end(kSpaces), c) != std::end(kSpaces);
}

std::u32string trimmed(std::u32string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  return std::u32string(text.substr(begin, end - begin));
}

// Upper case for the letters WinAnsiEncoding holds. µ and ƒ stay: their capitals are Greek and
// Latin Extended letters the encoding lacks, and a stamp should not fail over them.
std::u32string upperCase(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (const char32_t c : text) {
    if (c >= U'a' && c <= U'z') {
      out += c - 0x20;
    } else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
      out += c - 0x20;
    } else if (c == 0xDF) {
      out += U"SS";
    } else if (c == 0xFF) {
      out += char32_t{0x178};
    } else if (c == 0x161 || c == 0x153 || c == 0x17E) {
      out += c - 1;
    } else {
      out += c;
    }
  }
  return out;
}

double width(const FontMetrics& font, std::string_view ansi, double size) {
  return fonts::textWidth(font, ansi, size);
}

double unitsToWidth(long units, double size) { return static_cast<double>(units) * size / 1000.0; }

std::string num(double value) { return pdf::formatReal(value); }

std::string literal(std::string_view ansi) {
  std::string out = "(";
  for (const char c : ansi) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  out += ')';
  return out;
}

std::string color(const Rgb& c) { return num(c.r) + " " + num(c.g) + " " + num(c.b); }

// ---------------------------------------------------------------------------------------------
// Text layout, on WinAnsi bytes

int fitWatermarkSizeAnsi(std::string_view ansi, double w, double h) {
  const double limit = kWatermarkDiagonalShare * std::sqrt(w * w + h * h);
  int size = kWatermarkMaxSize;
  while (size > kWatermarkMinSize && width(fonts::kHelvetica, ansi, size) > limit) --size;
  return size;
}

std::vector<std::string> wrapAnsi(std::string_view ansi, double size, double limit) {
  const FontMetrics& font = fonts::kHelveticaBold;
  auto fits = [&](long units) { return unitsToWidth(units, size) <= limit; };
  const long spaceUnits = font.widths[' '];

  std::vector<std::string> lines;
  std::string line;
  long lineUnits = 0;
  std::size_t at = 0;
  while (at < ansi.size()) {
    // WinAnsi text holds two kinds of white space: the space and the no-break space.
    auto blank = [](char c) { return c == ' ' || static_cast<unsigned char>(c) == 0xA0; };
    while (at < ansi.size() && blank(ansi[at])) ++at;
    std::size_t end = at;
    while (end < ansi.size() && !blank(ansi[end])) ++end;
    if (end == at) break;
    const std::string_view word = ansi.substr(at, end - at);
    at = end;

    const long wordUnits = fonts::textUnits(font, word);
    const auto first = static_cast<unsigned char>(word.front());
    if (line.empty()) {
      if (fits(wordUnits)) {
        line = word;
        lineUnits = wordUnits;
        continue;
      }
    } else {
      const auto last = static_cast<unsigned char>(line.back());
      const long joined = lineUnits + fonts::kerning(font, last, ' ') + spaceUnits +
                          fonts::kerning(font, ' ', first) + wordUnits;
      if (fits(joined)) {
        line += ' ';
        line += word;
        lineUnits = joined;
        continue;
      }
      lines.push_back(std::move(line));
      line.clear();
      lineUnits = 0;
      if (fits(wordUnits)) {
        line = word;
        lineUnits = wordUnits;
        continue;
      }
    }
    // A word wider than a line on its own is broken between characters. A character wider
    // than the limit still takes a line of its own rather than leaving an empty one.
    for (const char c : word) {
      const auto code = static_cast<unsigned char>(c);
      const long grown =
          line.empty()
              ? font.widths[code]
              : lineUnits + fonts::kerning(font, static_cast<unsigned char>(line.back()), code) +
                    font.widths[code];
      if (!line.empty() && !fits(grown)) {
        lines.push_back(std::move(line));
        line.assign(1, c);
        lineUnits = font.widths[code];
      } else {
        line += c;
        lineUnits = grown;
      }
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  if (lines.empty()) lines.emplace_back(ansi);
  return lines;
}

struct AnsiStamp {
  std::vector<std::string> lines;  // WinAnsi
  double size, x, y, boxW, boxH, lineH, padX, padY;
};

std::string stampText(std::string_view text) {
  auto chars = trimmed(text::decodeUtf8(text));
  if (chars.empty()) chars = kStampDefault;
  return fonts::encodeWinAnsi(upperCase(chars));
}

// The largest whole size from `base` down to kStampMinSize at which the text and one size of
// margin fit in `limit`, or kStampMinSize when none does. Width grows linearly with the size,
// so the size comes from one division; stepping down a point at a time would take forever from
// a huge page's base size, and above 2^53 a step of one no longer changes a double at all.
double stampSize(std::string_view ansi, double base, double limit) {
  const FontMetrics& font = fonts::kHelveticaBold;
  auto fits = [&](double size) { return width(font, ansi, size) + size <= limit; };
  if (!(base > kStampMinSize)) return base;
  const double perPoint = width(font, ansi, 1) + 1;
  double size = std::clamp(std::floor(limit / perPoint), kStampMinSize, base);
  if (!std::isfinite(size)) return kStampMinSize;  // a limit that is not a number
  // The division can land a point off either way through rounding: a few bounded steps settle it.
  for (int step = 0; step < 4 && size > kStampMinSize && !fits(size); ++step) {
    size = std::max(kStampMinSize, size - 1);
  }
  for (int step = 0; step < 4 && size + 1 <= base && fits(size + 1); ++step) size += 1;
  return size;
}

AnsiStamp layoutAnsi(const std::string& ansi, double w, double h) {
  const FontMetrics& font = fonts::kHelveticaBold;
  const double base = std::max(12.0, roundHalfUp(std::min(w, h) * 0.028));
  const double limit = 0.5 * w;
  const double size = stampSize(ansi, base, limit);

  AnsiStamp stamp;
  stamp.size = size;
  stamp.padX = 0.5 * size;
  stamp.padY = 0.35 * size;
  stamp.lineH = 1.25 * size;
  if (width(font, ansi, size) + 2 * stamp.padX > limit) {
    stamp.lines = wrapAnsi(ansi, size, limit - 2 * stamp.padX);
  } else {
    stamp.lines = {ansi};
  }
  double widest = 0;
  for (const auto& line : stamp.lines) widest = std::max(widest, width(font, line, size));
  stamp.boxW = widest + 2 * stamp.padX;
  stamp.boxH =
      stamp.lineH * static_cast<double>(stamp.lines.size()) + 2 * stamp.padY - (stamp.lineH - size);
  stamp.x = std::max(size, w - stamp.boxW - size);
  stamp.y = std::max(size, h - stamp.boxH - size);
  return stamp;
}

std::string batesLabelOf(std::string_view prefix, long long number, int digits) {
  digits = std::min(kBatesMaxDigits, std::max(1, digits));
  std::string decimal = pdf::formatInteger(std::max(0LL, number));
  if (static_cast<int>(decimal.size()) < digits) {
    decimal.insert(0, static_cast<std::size_t>(digits) - decimal.size(), '0');
  }
  return std::string(prefix) + decimal;
}

// ---------------------------------------------------------------------------------------------
// Writing marks into pages

enum class Face { Regular, Bold };

// What a page's marks draw with.
struct Needs {
  bool regular = false;
  bool bold = false;
  const char* opacityKey = nullptr;  // "/ca" (fill) or "/CA" (stroke)
  double opacity = 1;
};

// The resource names a page's marks use, without the slash.
struct Names {
  std::string regular;
  std::string bold;
  std::string opacity;
};

// Adds marks to pages of one document. The font and opacity objects are made once per document
// and shared by every page; so are the two streams that wrap the old content in q … Q.
class MarkWriter {
 public:
  MarkWriter(QPDF& pdf, Needs needs) : pdf_(pdf), needs_(needs) {}

  // Gives the page resources for its marks and returns their names.
  Names prepare(QPDFObjectHandle page) {
    auto owner = ops::resourceOwner(page);
    auto resources = owner.isDictionary() ? owner.getKey("/Resources") : owner;
    // Pages that share one resource dictionary keep sharing one, with our entries added. A
    // direct dictionary that pages inherit from the page tree is shared too: a copy per page
    // would repeat it in every page of the result (a 370 KB file of 3000 pages grew to 27 MB
    // and took 7 GB to write).
    std::optional<QPDFObjGen> sharedAs;
    if (resources.isDictionary()) {
      if (resources.isIndirect()) {
        sharedAs = resources.getObjGen();
      } else if (owner.isIndirect() && owner.getObjGen() != page.getObjGen()) {
        sharedAs = owner.getObjGen();
      }
    }
    const bool shared = sharedAs.has_value();
    if (shared) {
      auto cached = shared_.find(*sharedAs);
      if (cached != shared_.end()) {
        page.replaceKey("/Resources", cached->second.first);
        return cached->second.second;
      }
    }
    // Our entries go into copies: the dictionaries we found may be shared with pages or form
    // XObjects that this document draws elsewhere.
    auto fresh =
        resources.isDictionary() ? resources.shallowCopy() : QPDFObjectHandle::newDictionary();
    Names names;
    if (needs_.regular) names.regular = ops::addResource(fresh, "/Font", "PvHelv", font(Face::Regular));
    if (needs_.bold) names.bold = ops::addResource(fresh, "/Font", "PvHelvB", font(Face::Bold));
    if (needs_.opacityKey) names.opacity = ops::addResource(fresh, "/ExtGState", "PvGS", opacity());
    if (shared) {
      fresh = pdf_.makeIndirectObject(fresh);
      shared_.emplace(*sharedAs, std::make_pair(fresh, names));
    }
    page.replaceKey("/Resources", fresh);
    return names;
  }

  // Wraps the page's content in q … Q and appends `marks` as a stream of its own.
  void append(QPDFObjectHandle page, const std::string& marks) { overlay_.append(page, marks); }

 private:
  QPDFObjectHandle font(Face face) {
    auto& slot = face == Face::Regular ? regular_ : bold_;
    if (!slot.isInitialized()) {
      const char* base =
          face == Face::Regular ? fonts::kHelvetica.baseFont : fonts::kHelveticaBold.baseFont;
      slot = ops::standardFont(pdf_, base);
    }
    return slot;
  }

  QPDFObjectHandle opacity() {
    if (!opacity_.isInitialized()) {
      auto state = QPDFObjectHandle::parse("<< /Type /ExtGState >>");
      state.replaceKey(needs_.opacityKey,
                       QPDFObjectHandle::newReal(pdf::formatReal(needs_.opacity)));
      opacity_ = pdf_.makeIndirectObject(state);
    }
    return opacity_;
  }

  QPDF& pdf_;
  Needs needs_;
  QPDFObjectHandle regular_;
  QPDFObjectHandle bold_;
  QPDFObjectHandle opacity_;
  std::map<QPDFObjGen, std::pair<QPDFObjectHandle, Names>> shared_;
  ops::OverlayWriter overlay_{pdf_};
};

// One line of text as its own q … Q text object: fill colour, font and size, text matrix, text.
void showText(std::string& out, const std::string& fontName, double size, const Rgb& fill,
              const double (&matrix)[6], std::string_view ansi,
              const std::string& opacityName = {}) {
  out += "q\n";
  if (!opacityName.empty()) out += "/" + opacityName + " gs\n";
  out += "BT\n" + color(fill) + " rg\n/" + fontName + " " + num(size) + " Tf\n";
  for (const double value : matrix) out += num(value) + " ";
  out += "Tm\n" + literal(ansi) + " Tj\nET\nQ\n";
}

Bytes finish(QPDF& pdf, bool keepEncryption = false) {
  pdf::stampProducerAndDates(pdf);
  return pdf::save(pdf, keepEncryption && pdf.getTrailer().hasKey("/Encrypt") ? &pdf : nullptr);
}

// Marks every page of a strictly or leniently loaded document; `draw` returns the page's marks.
template <typename Draw>
Bytes markPages(ByteView input, pdf::LoadMode mode, Needs needs, Draw draw) {
  const pdf::ClassicNumbers numbers;
  return ops::qpdfErrorsAsParse([&] {
    auto pdf = pdf::load(input, mode);
    MarkWriter writer(*pdf, needs);
    // A copy: adding objects to the document must not pull the page list from under the loop.
    const std::vector<QPDFObjectHandle> pages = pdf->getAllPages();
    // Saving would give a document without pages a blank one: a "marked" file with nothing of
    // the source in it.
    if (pages.empty()) throw Error(Error::Kind::Parse, "the document has no page tree");
    const int count = static_cast<int>(pages.size());
    for (int i = 0; i < count; ++i) {
      QPDFObjectHandle page = pages[static_cast<std::size_t>(i)];
      const PageFrame frame = frameOf(page, i);
      const Names names = writer.prepare(page);
      writer.append(page, ops::framed(frame, draw(i, count, frame, names)));
    }
    return finish(*pdf, mode == pdf::LoadMode::Lenient);
  });
}

}  // namespace

std::string batesLabel(std::string_view prefix, long long number, int digits) {
  return batesLabelOf(prefix, number, digits);
}

int fitWatermarkSize(std::string_view text, double w, double h) {
  return fitWatermarkSizeAnsi(fonts::encodeWinAnsi(text), w, h);
}

std::vector<std::string> wrapStampText(std::string_view text, double size, double limit) {
  std::vector<std::string> lines;
  for (const auto& line : wrapAnsi(fonts::encodeWinAnsi(text), size, limit)) {
    lines.push_back(fonts::decodeWinAnsi(line));
  }
  return lines;
}

StampLayout layoutStamp(std::string_view text, double w, double h) {
  const auto ansi = layoutAnsi(stampText(text), w, h);
  StampLayout layout;
  for (const auto& line : ansi.lines) layout.lines.push_back(fonts::decodeWinAnsi(line));
  layout.size = ansi.size;
  layout.x = ansi.x;
  layout.y = ansi.y;
  layout.boxW = ansi.boxW;
  layout.boxH = ansi.boxH;
  layout.lineH = ansi.lineH;
  layout.padX = ansi.padX;
  layout.padY = ansi.padY;
  return layout;
}

Bytes addWatermark(ByteView input, std::string_view text) {
  if (text.empty()) throw Error(Error::Kind::InvalidArgument, "the watermark text is empty");
  const std::string ansi = fonts::encodeWinAnsi(text);
  Needs needs{.regular = true, .opacityKey = "/ca", .opacity = kWatermarkOpacity};
  return markPages(
      input, pdf::LoadMode::Strict, needs, [&](int, int, PageFrame page, const Names& names) {
        const int size = fitWatermarkSizeAnsi(ansi, page.w, page.h);
        // The middle of the baseline sits at the centre of the page.
        const double half = width(fonts::kHelvetica, ansi, size) / 2;
        const double x = page.w / 2 - half * kCos45;
        const double y = page.h / 2 - half * kCos45;
        const double matrix[6] = {kCos45, kCos45, -kCos45, kCos45, x, y};
        std::string out;
        showText(out, names.regular, size, kWatermarkGrey, matrix, ansi, names.opacity);
        return out;
      });
}

Bytes addPageNumbers(ByteView input) {
  return markPages(
      input, pdf::LoadMode::Strict, Needs{.regular = true},
      [](int index, int count, PageFrame page, const Names& names) {
        const std::string label =
            pdf::formatInteger(index + 1) + " / " + pdf::formatInteger(count);
        const double tw = width(fonts::kHelvetica, label, kPageNumberSize);
        const double matrix[6] = {1, 0, 0, 1, page.w / 2 - tw / 2, kPageNumberBaseline};
        std::string out;
        showText(out, names.regular, kPageNumberSize, kPageNumberGrey, matrix, label);
        return out;
      });
}

BatesResult addBatesNumbers(ByteView input, const BatesOptions& options) {
  if (!std::isfinite(options.digits) || !std::isfinite(options.start)) {
    throw Error(Error::Kind::InvalidArgument, "Bates digits and start must be numbers");
  }
  const int digits = static_cast<int>(
      std::min<double>(kBatesMaxDigits, std::max(1.0, std::floor(options.digits))));
  const double start = std::max(0.0, std::floor(options.start));
  if (start > kBatesMaxStart) {
    throw Error(Error::Kind::InvalidArgument, "the Bates start number is too large");
  }
  const auto first = static_cast<long long>(start);
  const auto prefix = fonts::encodeWinAnsi(trimmed(text::decodeUtf8(options.prefix)));
  int pages = 0;
  auto bytes = markPages(input, pdf::LoadMode::Strict, Needs{.regular = true},
                         [&](int index, int count, PageFrame page, const Names& names) {
                           pages = count;
                           const std::string label = batesLabelOf(prefix, first + index, digits);
                           const double size =
                               std::max(9.0, roundHalfUp(std::min(page.w, page.h) * 0.02));
                           const double margin = size * 1.4;
                           const double tw = width(fonts::kHelvetica, label, size);
                           const double matrix[6] = {1, 0, 0, 1, page.w - margin - tw, margin};
                           std::string out;
                           showText(out, names.regular, size, kBatesGrey, matrix, label);
                           return out;
                         });
  return {std::move(bytes), first + pages};
}

Bytes addStamp(ByteView input, std::string_view text) {
  const std::string ansi = stampText(text);
  Needs needs{.bold = true, .opacityKey = "/CA", .opacity = kStampStrokeOpacity};
  return markPages(
      input, pdf::LoadMode::Lenient, needs, [&](int, int, PageFrame page, const Names& names) {
        const auto stamp = layoutAnsi(ansi, page.w, page.h);
        std::string out = "q\n/" + names.opacity + " gs\n" + color(kStampRed) + " RG\n" +
                          num(std::max(1.5, 0.12 * stamp.size)) + " w\n" + num(stamp.x) + " " +
                          num(stamp.y) + " " + num(stamp.boxW) + " " + num(stamp.boxH) +
                          " re\nS\nQ\n";
        for (std::size_t k = 0; k < stamp.lines.size(); ++k) {
          const double baseline = stamp.y + stamp.boxH - stamp.padY - stamp.size -
                                  static_cast<double>(k) * stamp.lineH + 0.2 * stamp.size;
          const double matrix[6] = {1, 0, 0, 1, stamp.x + stamp.padX, baseline};
          showText(out, names.bold, stamp.size, kStampRed, matrix, stamp.lines[k]);
        }
        return out;
      });
}

}  // namespace pv
