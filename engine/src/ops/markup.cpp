/*
 * Turns a JSON list of page markup (text, images, pen lines, highlights) into records and paints
 * them into the content of a PDF's pages. parseMarkupRecords refuses malformed fields; applyMarkup
 * then checks the values of every record before it loads the document, groups the records by page
 * and hands each group to a single MarkupWriter. The writer builds a string of PDF operators per
 * page, names the fonts, images and graphics state it uses in that page's resources, and appends
 * the string as an overlay. Positions are fractions of the page frame measured from the top left,
 * which the writer flips to PDF's upward axis.
 */
#include "pv/markup.h"

#include <nlohmann/json.hpp>
#include <qpdf/Buffer.hh>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

#include "fonts/standard_font.h"
#include "image/decoded_image.h"
#include "ops/colour.h"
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

using Kind = MarkupRecord::Kind;
using ops::PageFrame;

constexpr double kHighlightOpacity = 0.35;
// The distance between baselines as a multiple of the font size: text of size 10 moves down 12
// units per line.
constexpr double kLineHeight = 1.2;

// The standard font of each family, in the order of kFamilies.
constexpr std::array<const char*, 3> kFamilies = {"helvetica", "times", "courier"};
// Paired with kFamilies by index through familyIndex, so a change to one array needs the same
// change in the other and in the size of MarkupWriter::fonts_.
constexpr std::array<const char*, 3> kBaseFonts = {"Helvetica", "Times-Roman", "Courier"};

// Every refusal of bad caller input goes through here as InvalidArgument. Being noreturn, it lets
// callers such as familyIndex end without a return value.
[[noreturn]] void refuse(const std::string& message) {
  throw Error(Error::Kind::InvalidArgument, message);
}

// An empty family means index 0, Helvetica. The match is exact and case-sensitive, so "Times" is
// refused while "times" gives 1.
std::size_t familyIndex(const std::string& family) {
  if (family.empty()) return 0;
  for (std::size_t i = 0; i < kFamilies.size(); ++i) {
    if (family == kFamilies[i]) return i;
  }
  refuse("no font family \"" + family + "\"");
}

// "#rgb" (each digit doubled) or "#rrggbb" as PDF colour components.
std::string colourOf(const std::string& colour) {
  const auto rgb = ops::parseHexColour(colour);
  if (!rgb) refuse("a colour must be #rgb or #rrggbb, not \"" + colour + "\"");
  return ops::pdfColour(*rgb);
}

// The bytes of a data URL's base64 part.
Bytes dataUrlBytes(std::string_view url) {
  // Without a comma the whole string is taken as base64, so a bare payload is accepted as well as
  // a full data URL.
  const auto comma = url.find(',');
  return text::decodeBase64(comma == std::string_view::npos ? url : url.substr(comma + 1));
}

bool isBlank(char32_t c) {
  return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

// The text's lines as WinAnsi bytes; nothing for blank text.
std::vector<std::string> textLines(const std::string& utf8) {
  const std::u32string text = text::decodeUtf8(utf8);
  // all_of is true for an empty range, so empty text and text made only of blanks both return no
  // lines, and drawText then draws nothing.
  if (std::all_of(text.begin(), text.end(), isBlank)) return {};
  std::vector<std::string> lines;
  std::u32string line;
  // The loop runs one step past the end and feeds itself a newline there, which flushes the last
  // line without a second push_back. Text that ends in a newline therefore yields a final empty
  // line.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char32_t c = i < text.size() ? text[i] : U'\n';
    if (c == U'\n' || c == U'\r' || c == 0x2028 || c == 0x2029) {
      lines.push_back(fonts::encodeWinAnsi(line));
      line.clear();
      // CR LF is one break: the LF is skipped here, so "a\r\nb" gives two lines and not three.
      if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
    } else {
      line += c;
    }
  }
  return lines;
}

// Copies the bytes, because the stream reads them when the document is saved, long after the
// decoded image held by embedImage has gone out of scope.
std::shared_ptr<Buffer> buffer(ByteView bytes) {
  auto out = std::make_shared<Buffer>(bytes.size());
  if (!bytes.empty()) std::memcpy(out->getBuffer(), bytes.data(), bytes.size());
  return out;
}

// An image XObject of 8-bit samples; the writer compresses the samples unless a filter says
// they already are.
QPDFObjectHandle imageObject(QPDF& pdf, int width, int height, const char* colourSpace,
                             ByteView data, const char* filter) {
  auto stream = QPDFObjectHandle::newStream(&pdf);
  // The dictionary has to be set before the data: replaceStreamData writes the filter into the
  // stream's current dictionary, and a later replaceDict would drop it.
  stream.replaceDict(QPDFObjectHandle::parse(
      "<< /Type /XObject /Subtype /Image /BitsPerComponent 8 /Width " + pdf::formatInteger(width) +
      " /Height " + pdf::formatInteger(height) + " /ColorSpace " + colourSpace + " >>"));
  stream.replaceStreamData(buffer(data),
                           filter ? QPDFObjectHandle::newName(filter) : QPDFObjectHandle::newNull(),
                           QPDFObjectHandle::newNull());
  return pdf.makeIndirectObject(stream);
}

// Any count other than 1 or 3 is taken as CMYK.
const char* deviceSpace(int components) {
  return components == 1 ? "/DeviceGray" : components == 3 ? "/DeviceRGB" : "/DeviceCMYK";
}

// PNGs are decoded to raw samples, with transparency moved to a separate grey image. Anything not
// labelled as PNG is read as a JPEG, whose compressed bytes are embedded unchanged; readJpeg only
// supplies the size, component count and inversion flag.
QPDFObjectHandle embedImage(QPDF& pdf, const std::string& dataUrl) {
  const Bytes bytes = dataUrlBytes(dataUrl);
  if (dataUrl.starts_with("data:image/png")) {
    const auto pixels = image::decodePng(bytes);
    auto image = imageObject(pdf, pixels.width, pixels.height, deviceSpace(pixels.components),
                             pixels.samples, nullptr);
    if (!pixels.alpha.empty()) {
      // PDF has no alpha channel inside an image's samples, so alpha becomes a soft mask with the
      // same width and height as the image.
      image.getDict().replaceKey("/SMask", imageObject(pdf, pixels.width, pixels.height,
                                                       "/DeviceGray", pixels.alpha, nullptr));
    }
    return image;
  }
  const auto jpeg = image::readJpeg(bytes);
  auto image =
      imageObject(pdf, jpeg.width, jpeg.height, deviceSpace(jpeg.components), bytes, "/DCTDecode");
  if (jpeg.adobeInverted) {
    // One pair per CMYK component. Each "1 0" maps the lowest sample to 1 and the highest to 0,
    // which undoes the inversion while the JPEG data stays as it is.
    image.getDict().replaceKey("/Decode", QPDFObjectHandle::parse("[1 0 1 0 1 0 1 0]"));
  }
  return image;
}

// Writes the records into the pages of one document. Fonts, the highlight's opacity and each
// distinct image are one object each, shared by every page that uses them.
class MarkupWriter {
 public:
  explicit MarkupWriter(QPDF& pdf) : pdf_(pdf) {}

  // Starts the page's state afresh: resources_ and names_ belong to the page being drawn, while
  // fonts_, images_ and highlight_ carry over between pages. Records are painted in list order, so
  // later ones cover earlier ones.
  void drawPage(QPDFObjectHandle page, int index, const std::vector<const MarkupRecord*>& records) {
    const PageFrame frame = ops::frameOf(page, index);
    // Our entries go into a copy of the resources: the dictionary may be shared with other
    // pages or inherited from the page tree.
    auto owner = ops::resourceOwner(page);
    // When no dictionary owns the resources, found is not a dictionary either, and the page starts
    // from an empty one.
    auto found = owner.isDictionary() ? owner.getKey("/Resources") : owner;
    resources_ = found.isDictionary() ? found.shallowCopy() : QPDFObjectHandle::newDictionary();
    names_.clear();

    std::string out;
    for (const auto* record : records) {
      switch (record->kind) {
        case Kind::Text:
          drawText(out, *record, frame);
          break;
        case Kind::Image:
          drawImage(out, *record, frame);
          break;
        case Kind::Draw:
        case Kind::Highlight:
          drawLine(out, *record, frame);
          break;
      }
    }
    // The copy must be attached to the page, or the names used in the operators would not resolve.
    page.replaceKey("/Resources", resources_);
    overlay_.append(page, ops::framed(frame, out));
  }

 private:
  // The page's name for a shared object, adding it to the page's resources on first use.
  const std::string& nameFor(const char* category, const char* base, QPDFObjectHandle object) {
    // The key is the object's number and generation, so callers must pass indirect objects: direct
    // ones all report 0 0 and would share one name. The returned reference stays valid while other
    // names are added, because map nodes do not move.
    auto [it, added] = names_.try_emplace(object.getObjGen());
    if (added) it->second = ops::addResource(resources_, category, base, object);
    return it->second;
  }

  void drawText(std::string& out, const MarkupRecord& r, const PageFrame& frame) {
    const auto lines = textLines(r.text);
    if (lines.empty()) return;
    auto& font = fonts_[familyIndex(r.family)];
    if (!font.isInitialized()) font = ops::standardFont(pdf_, kBaseFonts[familyIndex(r.family)]);
    const std::string& name = nameFor("/Font", "PvF", font);
    const double x = r.nx * frame.w;
    // ny marks the top of the text, and the first baseline lies one font size below it. With a
    // frame 800 high, ny 0.25 and size 10, the baseline is 800 - 200 - 10 = 590.
    const double baseline = frame.h - r.ny * frame.h - r.size;
    out += "q\nBT\n" + colourOf(r.color) + " rg\n/" + name + " " + num(r.size) + " Tf\n" + num(x) +
           " " + num(baseline) + " Td\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Td moves relative to the start of the previous line, so each step is the same negative
      // amount rather than a growing offset.
      if (i > 0) out += "0 " + num(-kLineHeight * r.size) + " Td\n";
      out += pdf::literalString(lines[i]) + " Tj\n";
    }
    out += "ET\nQ\n";
  }

  void drawImage(std::string& out, const MarkupRecord& r, const PageFrame& frame) {
    auto& image = images_[r.dataUrl];
    // The map is keyed by the whole data URL, so the same picture used on many pages is decoded
    // and embedded once. A new entry starts as an uninitialized handle, which is what triggers the
    // embedding.
    if (!image.isInitialized()) image = embedImage(pdf_, r.dataUrl);
    const std::string& name = nameFor("/XObject", "PvIm", image);
    const double w = r.nw * frame.w;
    const double h = r.nh * frame.h;
    // An image fills the unit square, so cm scales it to w by h and moves its lower left corner
    // into place. With a frame 800 high, ny 0.25 and nh 0.1, the lower edge is at 800 - 200 - 80 =
    // 520. The q and Q pair keeps this matrix from affecting the next record.
    out += "q\n" + num(w) + " 0 0 " + num(h) + " " + num(r.nx * frame.w) + " " +
           num(frame.h - r.ny * frame.h - h) + " cm\n/" + name + " Do\nQ\n";
  }

  void drawLine(std::string& out, const MarkupRecord& r, const PageFrame& frame) {
    // A path needs two points to have a segment, so shorter lists are left out without an error.
    if (r.points.size() < 2) return;
    out += "q\n";
    if (r.kind == Kind::Highlight) {
      if (!highlight_.isInitialized()) {
        // /CA is the opacity for strokes, which fits because highlights are stroked lines and not
        // filled areas. The surrounding q and Q stop it from leaking into later records.
        highlight_ = pdf_.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /ExtGState /CA " + num(kHighlightOpacity) + " >>"));
      }
      out += "/" + nameFor("/ExtGState", "PvGS", highlight_) + " gs\n";
    }
    // The width is r.size as given, not a fraction of the page like the points. Ends are cut flat
    // (0 J) and corners are rounded (1 j).
    out += colourOf(r.color) + " RG\n" + num(r.size) + " w\n0 J\n1 j\n";
    for (std::size_t i = 0; i < r.points.size(); ++i) {
      const auto& p = r.points[i];
      out += num(p.nx * frame.w) + " " + num(frame.h - p.ny * frame.h) + (i == 0 ? " m\n" : " l\n");
    }
    out += "S\nQ\n";
  }

  static std::string num(double value) { return pdf::formatReal(value); }

  QPDF& pdf_;
  // Built from pdf_, so it must stay declared after it: members are initialized in declaration
  // order.
  ops::OverlayWriter overlay_{pdf_};
  std::array<QPDFObjectHandle, 3> fonts_;
  QPDFObjectHandle highlight_;
  std::map<std::string, QPDFObjectHandle, std::less<>> images_;
  QPDFObjectHandle resources_;
  std::map<QPDFObjGen, std::string> names_;
};

// Repeats no JSON checks but tests the values themselves, since records can reach applyMarkup
// without passing through the parser. Image data is not decoded here, so a broken image fails
// later, while its page is drawn.
void checkRecord(const MarkupRecord& r) {
  auto finite = [](double v) { return std::isfinite(v); };
  if (!finite(r.nx) || !finite(r.ny) || !finite(r.nw) || !finite(r.nh)) {
    refuse("a markup position is not a number");
  }
  // Written as a negated "greater than zero" so that NaN, which fails every comparison, is refused
  // too. Images have no size of their own and skip the test.
  if (r.kind != Kind::Image && !(r.size > 0 && finite(r.size))) {
    refuse("a markup size must be a positive number");
  }
  for (const auto& p : r.points) {
    if (!finite(p.nx) || !finite(p.ny)) refuse("a markup point is not a number");
  }
  // Called only for the exception it throws on a bad colour; the result is dropped. familyIndex
  // and textLines below are used the same way.
  if (r.kind != Kind::Image) colourOf(r.color);
  if (r.kind == Kind::Text) {
    familyIndex(r.family);
    textLines(r.text);  // a character outside WinAnsi fails the whole call before any work
  }
}

// ---- JSON --------------------------------------------------------------------------------------

using nlohmann::json;

const json& field(const json& object, const char* name) {
  // The check must come first, because operator[] on a const json object has undefined behaviour
  // for a missing key.
  if (!object.contains(name)) refuse(std::string("a markup record needs \"") + name + "\"");
  return object[name];
}

double number(const json& object, const char* name) {
  const auto& value = field(object, name);
  if (!value.is_number()) refuse(std::string("\"") + name + "\" must be a number");
  return value.get<double>();
}

std::string string(const json& object, const char* name) {
  const auto& value = field(object, name);
  if (!value.is_string()) refuse(std::string("\"") + name + "\" must be a string");
  return value.get<std::string>();
}

MarkupPoint pointOf(const json& value) {
  if (!value.is_object()) refuse("a markup point must be an object");
  // One of nx or ny is enough to select that spelling for both, so a point with nx and y is
  // refused for its missing ny. Values given as x and y are used as the same page fractions.
  const bool named = value.contains("nx") || value.contains("ny");
  return {number(value, named ? "nx" : "x"), number(value, named ? "ny" : "y")};
}

MarkupRecord recordOf(const json& value) {
  if (!value.is_object()) refuse("a markup record must be an object");
  MarkupRecord r;
  const std::string kind = string(value, "kind");
  const double page = number(value, "page");
  // Whole numbers written as 2.0 pass, 2.5 does not, and the bound keeps the cast within int.
  // Negative indexes pass here and are left out by applyMarkup.
  if (page != std::floor(page) || std::abs(page) > 1e9) refuse("\"page\" must be a page index");
  r.page = static_cast<int>(page);
  if (kind == "text") {
    r.kind = Kind::Text;
    r.nx = number(value, "nx");
    r.ny = number(value, "ny");
    r.text = string(value, "text");
    r.size = number(value, "size");
    r.color = string(value, "color");
    // The only optional field: a missing or null family keeps the record's default.
    if (value.contains("family") && !value["family"].is_null()) r.family = string(value, "family");
  } else if (kind == "image") {
    r.kind = Kind::Image;
    r.nx = number(value, "nx");
    r.ny = number(value, "ny");
    r.nw = number(value, "nw");
    r.nh = number(value, "nh");
    r.dataUrl = string(value, "dataUrl");
  } else if (kind == "draw" || kind == "highlight") {
    r.kind = kind == "draw" ? Kind::Draw : Kind::Highlight;
    r.color = string(value, "color");
    r.size = number(value, "size");
    const auto& points = field(value, "points");
    if (!points.is_array()) refuse("\"points\" must be a list");
    for (const auto& point : points) r.points.push_back(pointOf(point));
  } else {
    refuse("no markup kind \"" + kind + "\"");
  }
  return r;
}

}  // namespace

std::vector<MarkupRecord> parseMarkupRecords(std::string_view text) {
  // With exceptions turned off, bad JSON gives a discarded value, which is not an array and so
  // meets the same refusal as valid JSON of another type.
  const json records = json::parse(text, nullptr, false);
  if (!records.is_array()) refuse("markup records must be a JSON list");
  std::vector<MarkupRecord> out;
  out.reserve(records.size());
  for (const auto& record : records) out.push_back(recordOf(record));
  return out;
}

Bytes applyMarkup(ByteView input, const std::vector<MarkupRecord>& records) {
  for (const auto& record : records) checkRecord(record);
  const pdf::ClassicNumbers numbers;
  return ops::qpdfErrorsAsParse([&] {
    auto pdf = pdf::load(input, pdf::LoadMode::Strict);
    // A copy: adding objects to the document must not pull the page list from under the loop.
    const std::vector<QPDFObjectHandle> pages = pdf->getAllPages();
    std::map<int, std::vector<const MarkupRecord*>> byPage;
    for (const auto& record : records) {
      // Records for pages the document does not have are skipped without an error, although their
      // values were still checked above.
      if (record.page >= 0 && record.page < static_cast<int>(pages.size())) {
        // The pointers refer into records, which outlives the map. Pages are visited in ascending
        // order, and each keeps the list order of its own records.
        byPage[record.page].push_back(&record);
      }
    }
    MarkupWriter writer(*pdf);
    for (const auto& [index, onPage] : byPage) {
      writer.drawPage(pages[static_cast<std::size_t>(index)], index, onPage);
    }
    pdf::stampProducerAndDates(*pdf);
    return pdf::save(*pdf);
  });
}

}  // namespace pv
