/*
 * Builds small PDFs in memory, applies markup records to them and checks the result from several
 * sides. The helpers at the top make the source page, the records and the picture URLs. A test
 * then passes them to applyMarkup and reads the output back as content stream text and resource
 * objects, as rendered pixels, or as extracted text with positions. Records place items by
 * fractions of the displayed page measured from its top left, while the expected PDF operators use
 * points from the bottom left, so the numbers differ by a vertical flip. The last test covers
 * parseMarkupRecords, which turns JSON into such records.
 */
#include "pv/marking.h"
#include "pv/markup.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <optional>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <vector>

#include "decimal_comma_locale.h"
#include "op_checks.h"
#include "pdf_fixtures.h"
#include "pv/error.h"
#include "pv/text.h"
#include "render/image_encode.h"
#include "render/mupdf_renderer.h"

namespace pv {
namespace {

using Kind = MarkupRecord::Kind;
using test::expectSound;
using test::kindOf;
using test::parse;
using test::streamText;

// Channels run from 0 to 255, the range of the raster bytes that Drawn::at copies in.
struct Rgb {
  int r, g, b;
};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};

// Packs three bytes at a time into a 24-bit number and cuts it into four 6-bit indices. Missing
// bytes at the end count as zero: the single byte 0xFF becomes 0xFF0000, whose first two indices
// are 63 and 48, giving "/w==".
std::string base64(const Bytes& bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 3; ++k) v = (v << 8) | (k < n ? bytes[i + k] : 0);
    for (std::size_t k = 0; k < 4; ++k) {
      // A group of n bytes fills n + 1 characters; the rest of the four are padding.
      out += k <= n ? alphabet[(v >> (18 - 6 * k)) & 63] : '=';
    }
  }
  return out;
}

// A PNG `width` pixels wide and one high from RGBA samples.
Bytes pngRow(const std::vector<std::uint8_t>& rgba) {
  // Width is the sample count divided by four, so the vector must hold whole RGBA pixels. The
  // eight samples in redBlueUrl make a picture two pixels wide.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(rgba.size() / 4);
  image.height = 1;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With a null buffer libpng writes nothing and only reports in `size` how much memory the PNG
  // needs. The second call needs that figure, so the order matters. The row stride of 0 stands for
  // tightly packed rows.
  png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
  Bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
  // `size` now holds the number of bytes really written, so cutting to it drops unused space at
  // the end.
  out.resize(size);
  return out;
}

// Red on the left half, blue on the right, opaque: shows which way up a picture was drawn.
std::string redBlueUrl() {
  return "data:image/png;base64," + base64(pngRow({255, 0, 0, 255, 0, 0, 255, 255}));
}

// One empty page with the given box entries (e.g. "/MediaBox [0 0 200 300] /Rotate 90").
Bytes pageWithBoxes(const std::string& boxes, const std::string& content = "") {
  // The references rely on the list order: the catalog is object 1, the page tree 2, the page 3
  // and its content stream 4. Inserting an object before the last one would mean renumbering them.
  return test::pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                               "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                               "<< /Type /Page /Parent 2 0 R " + boxes + " /Contents 4 0 R >>",
                               test::streamObject("", content)});
}

// The colour is fixed to the short form "#f00", which the overlay tests expect to see written as
// "1 0 0 rg". An empty family stands for Helvetica.
MarkupRecord text(int page, double nx, double ny, std::string body, double size,
                  std::string family = "") {
  MarkupRecord r;
  r.kind = Kind::Text;
  r.page = page;
  r.nx = nx;
  r.ny = ny;
  r.text = std::move(body);
  r.size = size;
  r.color = "#f00";
  r.family = std::move(family);
  return r;
}

// Position and size are both fractions: nw 0.2 and nh 0.1 on a page of 200 by 300 points give a
// picture of 40 by 30.
MarkupRecord image(int page, double nx, double ny, double nw, double nh, std::string url) {
  MarkupRecord r;
  r.kind = Kind::Image;
  r.page = page;
  r.nx = nx;
  r.ny = ny;
  r.nw = nw;
  r.nh = nh;
  r.dataUrl = std::move(url);
  return r;
}

// Serves Kind::Draw and Kind::Highlight, which carry the same fields; here `size` is the stroke
// width in points.
MarkupRecord line(Kind kind, int page, std::vector<MarkupPoint> points, double size,
                  std::string color) {
  MarkupRecord r;
  r.kind = kind;
  r.page = page;
  r.points = std::move(points);
  r.size = size;
  r.color = std::move(color);
  return r;
}

// The page drawn at one pixel per point of its displayed width.
class Drawn {
 public:
  // The renderer is opened on the member copy and not on the argument, so the bytes it was given
  // live as long as it does, even when the caller passes a temporary.
  Drawn(const Bytes& pdf, int page, int width) : pdf_(pdf) {
    renderer_ = render::MupdfRenderer::open(nullptr, pdf_, width, std::nullopt);
    raster_ = renderer_->draw(page, width, std::nullopt);
  }
  // The pixel at (x, y) points from the top left of the page as shown.
  Rgb at(double x, double y) const {
    const auto& v = raster_.view;
    // Coordinates are cut down to whole pixels and held inside the raster, so a point on the right
    // or bottom edge reads the last pixel rather than memory past it.
    const int px = std::clamp(static_cast<int>(x), 0, v.width - 1);
    const int py = std::clamp(static_cast<int>(y), 0, v.height - 1);
    // Rows are `stride` bytes apart, which may be more than the width times three; a pixel is
    // three bytes in the order red, green, blue.
    const std::uint8_t* p = v.pixels + py * v.stride + px * 3;
    return {p[0], p[1], p[2]};
  }

 private:
  // Declared before the renderer because members are destroyed in reverse order: the raster goes
  // first, then the renderer, then these bytes.
  Bytes pdf_;
  std::unique_ptr<render::MupdfRenderer> renderer_;
  render::Raster raster_;
};

// The tolerance applies to each channel separately and leaves room for rounding, blending and JPEG
// loss. `where` names the spot in the failure message.
void expectColour(const Rgb& seen, const Rgb& want, int tolerance, const std::string& where) {
  EXPECT_NEAR(seen.r, want.r, tolerance) << where;
  EXPECT_NEAR(seen.g, want.g, tolerance) << where;
  EXPECT_NEAR(seen.b, want.b, tolerance) << where;
}

// Reads the last stream of the /Contents array, where applyMarkup puts its drawing. It needs
// /Contents to be a non-empty array, and `page` counts from zero.
std::string overlayOf(QPDF& pdf, int page) {
  QPDFObjectHandle handle = pdf.getAllPages().at(static_cast<std::size_t>(page));
  auto contents = handle.getKey("/Contents");
  return streamText(contents.getArrayItem(contents.getArrayNItems() - 1));
}

// ---- What goes into the page ---------------------------------------------------------------

TEST(ApplyMarkup, EachRecordIsItsOwnDrawingAfterThePagesWrappedContent) {
  // The page's own content sets a blue fill and never restores it, so it would colour later
  // drawing if it were not wrapped in q and Q.
  const auto source = pageWithBoxes("/MediaBox [0 0 200 300]", "0 0 1 rg 0 0 10 10 re f");
  const std::vector<MarkupRecord> records = {
      text(0, 0.1, 0.2, "Hello (world)\nsecond", 20),
      image(0, 0.5, 0.5, 0.2, 0.1, redBlueUrl()),
      line(Kind::Draw, 0, {{0.1, 0.9}, {0.5, 0.95}, {0.9, 0.9}}, 4, "#000000"),
      line(Kind::Highlight, 0, {{0.1, 0.7}, {0.9, 0.7}}, 10, "#ffd43b"),
      line(Kind::Draw, 0, {{0.3, 0.3}}, 4, "#000000"),  // one point draws nothing
      text(0, 0.5, 0.5, " \t ", 12),                    // blank text neither
  };
  const auto result = applyMarkup(source, records);
  expectSound(result);
  auto pdf = parse(result);
  QPDFObjectHandle page = pdf->getAllPages().at(0);
  auto contents = page.getKey("/Contents");
  // Four streams: the opening q, the untouched original, the closing Q and one overlay for all the
  // records. The newline before Q keeps it apart from an original that ends without one, as here,
  // where "f" and "Q" would otherwise touch.
  ASSERT_EQ(contents.getArrayNItems(), 4);
  EXPECT_EQ(streamText(contents.getArrayItem(0)), "q\n");
  EXPECT_EQ(streamText(contents.getArrayItem(1)), "0 0 1 rg 0 0 10 10 re f");
  EXPECT_EQ(streamText(contents.getArrayItem(2)), "\nQ\n");
  // Text: baseline `size` below the item's top, lines 1.2 × size apart. Image: stretched over
  // its rectangle. Lines: one polyline each, butt ends, round joins.
  EXPECT_EQ(overlayOf(*pdf, 0),
            "q\nBT\n1 0 0 rg\n/PvF 20 Tf\n20 220 Td\n(Hello \\(world\\)) Tj\n0 -24 Td\n"
            "(second) Tj\nET\nQ\n"
            "q\n40 0 0 30 100 120 cm\n/PvIm Do\nQ\n"
            "q\n0 0 0 RG\n4 w\n0 J\n1 j\n20 30 m\n100 15 l\n180 30 l\nS\nQ\n"
            "q\n/PvGS gs\n1 0.8314 0.2314 RG\n10 w\n0 J\n1 j\n20 90 m\n180 90 l\nS\nQ\n");
  auto resources = page.getKey("/Resources");
  EXPECT_EQ(resources.getKey("/Font").getKey("/PvF").getKey("/BaseFont").getName(), "/Helvetica");
  EXPECT_EQ(resources.getKey("/Font").getKey("/PvF").getKey("/Encoding").getName(),
            "/WinAnsiEncoding");
  // /CA is the opacity for strokes, which is what counts here because a highlight is a stroked
  // line and not a filled shape.
  EXPECT_EQ(resources.getKey("/ExtGState").getKey("/PvGS").getKey("/CA").getNumericValue(), 0.35);
  EXPECT_FALSE(resources.getKey("/XObject").getKey("/PvIm").getDict().hasKey("/SMask"))
      << "an opaque PNG needs no mask";

  // As drawn: the picture red then blue left to right, the line black, the highlight yellow
  // showing the white page through it, the text where its record put it.
  const Drawn drawn(result, 0, 200);
  expectColour(drawn.at(105, 165), kRed, 2, "image, left half");
  expectColour(drawn.at(135, 165), kBlue, 2, "image, right half");
  expectColour(drawn.at(95, 165), {255, 255, 255}, 2, "left of the image");
  expectColour(drawn.at(40, 274), {0, 0, 0}, 2, "pen");
  // At opacity 0.35 over white, green is 0.65 × 255 + 0.35 × 212 = 240 and blue is 0.65 × 255 +
  // 0.35 × 59 = 186. The stroke is 10 wide around y = 210, so it covers 205 to 215 and leaves 198
  // white.
  expectColour(drawn.at(100, 210), {255, 240, 186}, 3, "highlight at 0.35");
  expectColour(drawn.at(100, 198), {255, 255, 255}, 2, "above the highlight");
  // Extracting at width 200, the page's width in points, makes the span positions come out in
  // points, so left is 0.1 × 200 = 20 and the second top is 60 + 24 = 84.
  const auto spans = extractText(result, 200).pages.at(0).spans;
  ASSERT_GE(spans.size(), 2u);
  EXPECT_EQ(spans[0].str, "Hello (world)");
  EXPECT_NEAR(spans[0].left, 20, 0.01);
  EXPECT_NEAR(spans[0].top, 60, 0.01);
  EXPECT_NEAR(spans[1].top, 84, 0.01);
}

// Sharing is measured by object identity: the object numbers behind the resource names are
// gathered from all pages into sets, and a set of one means the pages refer to the same object.
// The records for pages 3 and -1 are skipped without an error and leave no font behind.
TEST(ApplyMarkup, FontsAndPicturesAreOneObjectEachForTheWholeDocument) {
  for (const bool inherited : {false, true}) {
    SCOPED_TRACE(inherited ? "resources inherited from the page tree" : "resources on each page");
    test::DocumentSpec spec;
    spec.pages = {{"one"}, {"two"}, {"three"}};
    spec.inheritAttributes = inherited;
    const auto source = test::makePdf(spec);
    const std::string url = redBlueUrl();
    const auto result = applyMarkup(
        source, {text(0, 0.1, 0.1, "a", 12), text(1, 0.1, 0.1, "b", 12, "helvetica"),
                 text(1, 0.1, 0.3, "c", 12, "times"), text(2, 0.1, 0.1, "d", 12, "courier"),
                 image(0, 0.1, 0.5, 0.2, 0.2, url), image(2, 0.1, 0.5, 0.2, 0.2, url),
                 text(3, 0.1, 0.1, "no such page", 12), text(-1, 0.1, 0.1, "nor this", 12)});
    expectSound(result);
    auto pdf = parse(result);
    std::map<std::string, std::set<QPDFObjGen>> fonts;
    std::set<QPDFObjGen> images;
    for (QPDFObjectHandle page : pdf->getAllPages()) {
      // getKey does not climb to the page tree, so in the inherited case too this needs the
      // resources to be present on the page itself after markup.
      auto resources = page.getKey("/Resources");
      for (auto& [name, font] : resources.getKey("/Font").ditems()) {
        // The prefix picks out the fonts added by applyMarkup, whatever number follows it, and
        // leaves the fixture's /F1 out of the count.
        if (name.starts_with("/PvF"))
          fonts[font.getKey("/BaseFont").getName()].insert(font.getObjGen());
      }
      // The second page receives no picture, so it may have no /XObject dictionary to walk
      // through.
      if (resources.getKey("/XObject").isDictionary()) {
        for (auto& [name, object] : resources.getKey("/XObject").ditems())
          images.insert(object.getObjGen());
      }
      // The fixture's own font keeps its name beside ours.
      EXPECT_TRUE(resources.getKey("/Font").hasKey("/F1"));
    }
    EXPECT_EQ(fonts.size(), 3u);
    for (const char* base : {"/Helvetica", "/Times-Roman", "/Courier"}) {
      // Indexing the map creates an empty set for a font that is absent, so a missing one fails
      // here with size 0. The map's size has to be checked before this loop for that reason.
      EXPECT_EQ(fonts[base].size(), 1u) << base;
    }
    EXPECT_EQ(images.size(), 1u);
    // The pages keep what they showed, the fixture's own font included.
    const auto pages = extractText(result).pages;
    ASSERT_EQ(pages.size(), 3u);
    const char* markers[] = {"one", "two", "three"};
    for (std::size_t i = 0; i < 3; ++i) {
      // rfind with a start of 0 can match only at the beginning, so this asks whether the page
      // text starts with its marker.
      EXPECT_EQ(pages[i].text.rfind(markers[i], 0), 0u) << pages[i].text;
    }
  }
}

TEST(ApplyMarkup, PicturesKeepTheirKindAndTransparency) {
  const auto source = pageWithBoxes("/MediaBox [0 0 100 100]");
  // Half transparent red over the left, opaque blue on the right.
  const std::string seeThrough =
      "data:image/png;base64," + base64(pngRow({255, 0, 0, 0, 0, 0, 255, 255}));
  const std::uint8_t grey[] = {128, 128, 128, 128, 128, 128};
  // Two grey pixels of three bytes each in a single row, hence the stride of 6.
  const Bytes jpeg = render::encodeJpeg({grey, 2, 1, 6}, 90);
  // Characters outside the base64 alphabet are skipped, as line breaks in a pasted URL are.
  std::string jpegB64 = base64(jpeg);
  // The break falls after two full groups of four characters, so a decoder that counted the
  // newline and space as data would shift everything that follows.
  jpegB64.insert(8, "\n ");
  const auto result =
      applyMarkup(source, {image(0, 0, 0, 1, 0.5, seeThrough),
                           image(0, 0, 0.5, 1, 0.5, "data:image/jpeg;base64," + jpegB64)});
  expectSound(result);
  auto pdf = parse(result);
  QPDFObjectHandle page = pdf->getAllPages().at(0);
  auto xobjects = page.getKey("/Resources").getKey("/XObject");
  // Two different pictures on one page need two names: the first is /PvIm and the second /PvIm1.
  ASSERT_EQ(xobjects.getKeys().size(), 2u);
  auto png = xobjects.getKey("/PvIm").getDict();
  auto mask = png.getKey("/SMask");
  ASSERT_TRUE(mask.isStream());
  // The mask holds the alpha samples alone, 0 for the left pixel and 255 for the right. The
  // explicit length of 2 is needed because the leading zero byte would otherwise end the string.
  EXPECT_EQ(streamText(mask), std::string("\x00\xff", 2));
  // /DCTDecode is the PDF filter for JPEG data, so the picture is stored as JPEG instead of being
  // unpacked to plain samples.
  EXPECT_EQ(xobjects.getKey("/PvIm1").getDict().getKey("/Filter").getName(), "/DCTDecode");

  const Drawn drawn(result, 0, 100);
  expectColour(drawn.at(25, 25), {255, 255, 255}, 2, "transparent half");
  expectColour(drawn.at(75, 25), kBlue, 2, "opaque half");
  // A wider tolerance than for the PNG, since JPEG is lossy.
  expectColour(drawn.at(50, 75), {128, 128, 128}, 6, "JPEG");
}

// A file with neither a cross-reference table nor /Size in its trailer: qpdf repairs it on
// loading, and its writer only fills in /Size where the trailer has the key.
TEST(ApplyMarkup, AFileRepairedWithoutSizeIsWrittenWhole) {
  // The content stream has no /Length either, so its end must be found by looking for endstream.
  const std::string repaired =
      "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
      "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >> endobj\n"
      "4 0 obj << >> stream\n0 g 5 5 10 10 re f\nendstream endobj\n"
      "trailer << /Root 1 0 R >>\n%%EOF\n";
  const Bytes source(repaired.begin(), repaired.end());
  // Both ways of writing into a document are tried on the same source, since either one has to
  // produce a complete trailer.
  expectSound(applyMarkup(source, {text(0, 0.1, 0.1, "fixed", 12)}));
  expectSound(addWatermark(source, "draft"));
}

// ---- Placement on the page as the viewer shows it -----------------------------------------

TEST(ApplyMarkup, ItemsLandWhereTheViewerShowedThemUprightOnRotatedAndOffsetPages) {
  struct Box {
    const char* name;
    std::string entries;
    double w, h;  // of the visible box, unrotated
  };
  // All three show an area of 200 by 300 points, so the same fractions must give the same result
  // wherever the box lies. For the CropBox that is 250 - 50 by 360 - 60.
  const Box boxes[] = {
      {"MediaBox at the origin", "/MediaBox [0 0 200 300]", 200, 300},
      {"MediaBox away from the origin", "/MediaBox [100 200 300 500]", 200, 300},
      {"CropBox inside an offset MediaBox", "/MediaBox [-50 -80 400 500] /CropBox [50 60 250 360]",
       200, 300},
  };
  for (const auto& box : boxes) {
    for (const int rotate : {0, 90, 180, 270}) {
      SCOPED_TRACE(std::string(box.name) + ", /Rotate " + std::to_string(rotate));
      const auto source = pageWithBoxes(box.entries + " /Rotate " + std::to_string(rotate));
      // A quarter turn swaps the displayed sides: at 90 or 270 the page is seen as 300 by 200, and
      // the text's left edge is then expected at 0.25 × 300 = 75 and its top at 0.1 × 200 = 20.
      const bool turned = rotate % 180 != 0;
      const double w = turned ? box.h : box.w;  // as shown
      const double h = turned ? box.w : box.h;
      const auto result = applyMarkup(
          source, {text(0, 0.25, 0.1, "Mark", 12), image(0, 0.5, 0.5, 0.2, 0.1, redBlueUrl()),
                   line(Kind::Draw, 0, {{0.1, 0.8}, {0.4, 0.8}}, 6, "#00f")});
      expectSound(result);

      const Drawn drawn(result, 0, static_cast<int>(w));
      // The picture spans 0.5 to 0.6 of the height and 0.5 to 0.7 of the width, so 0.55 is its
      // vertical middle, while 0.55 and 0.65 across are the centres of its red and blue halves.
      const double middle = 0.55 * h;
      expectColour(drawn.at(0.55 * w, middle), kRed, 2, "picture, left half");
      expectColour(drawn.at(0.65 * w, middle), kBlue, 2, "picture, right half");
      expectColour(drawn.at(0.45 * w, middle), {255, 255, 255}, 2, "left of the picture");
      expectColour(drawn.at(0.75 * w, middle), {255, 255, 255}, 2, "right of the picture");
      expectColour(drawn.at(0.55 * w, 0.45 * h), {255, 255, 255}, 2, "above the picture");
      expectColour(drawn.at(0.25 * w, 0.8 * h), kBlue, 2, "pen");
      // The pen is 6 wide and reaches 3 points either side of its line, so 5 points above is clear
      // of it.
      expectColour(drawn.at(0.25 * w, 0.8 * h - 5), {255, 255, 255}, 2, "above the pen");
      expectColour(drawn.at(0.05 * w, 0.8 * h), {255, 255, 255}, 2, "before the pen");

      const auto page = extractText(result, static_cast<int>(w)).pages.at(0);
      ASSERT_EQ(page.spans.size(), 1u);
      EXPECT_EQ(page.spans[0].str, "Mark");
      EXPECT_NEAR(page.spans[0].left, 0.25 * w, 0.05);
      EXPECT_NEAR(page.spans[0].top, 0.1 * h, 0.05);
      // An angle of 0 is measured on the page as shown, so on a turned page the text must have
      // been written with a rotation that cancels /Rotate.
      EXPECT_NEAR(page.spans[0].angle, 0, 1e-6) << "upright as shown";
    }
  }
}

// ---- Refusals ------------------------------------------------------------------------------

TEST(ApplyMarkup, RefusesWhatItCannotWriteBeforeTouchingTheDocument) {
  const auto source = pageWithBoxes("/MediaBox [0 0 200 300]");
  struct Case {
    const char* name;
    MarkupRecord record;
    Error::Kind kind;
  };
  // Takes the record by value and changes that copy, so a case can differ from a valid record in
  // its colour alone.
  auto coloured = [](MarkupRecord r, std::string colour) {
    r.color = std::move(colour);
    return r;
  };
  // Each case holds one bad record. The one on page 7 shows that text is checked before records
  // for absent pages are dropped: valid text on such a page is ignored, but text that cannot be
  // encoded is still refused. "AAAA" is valid base64 for three zero bytes, so that case gets past
  // the decoding and fails as a PNG, with Parse instead of InvalidArgument.
  const Case cases[] = {
      {"a character outside WinAnsi", text(0, 0.1, 0.1, "Ωmega", 12), Error::Kind::InvalidArgument},
      {"CJK text", text(0, 0.1, 0.1, "日本", 12), Error::Kind::InvalidArgument},
      {"even on a page that does not exist", text(7, 0.1, 0.1, "Łódź", 12),
       Error::Kind::InvalidArgument},
      {"an unknown family", text(0, 0.1, 0.1, "a", 12, "comic"), Error::Kind::InvalidArgument},
      {"a colour without #", coloured(text(0, 0.1, 0.1, "a", 12), "ff0000"),
       Error::Kind::InvalidArgument},
      {"a colour of four digits", coloured(text(0, 0.1, 0.1, "a", 12), "#ff00"),
       Error::Kind::InvalidArgument},
      {"a size of 0", text(0, 0.1, 0.1, "a", 0), Error::Kind::InvalidArgument},
      {"a picture that is no PNG", image(0, 0, 0, 1, 1, "data:image/png;base64,AAAA"),
       Error::Kind::Parse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kindOf([&] { applyMarkup(source, {c.record}); }), c.kind);
  }
  // What WinAnsi holds goes through: accents, the euro, typographic quotes.
  const auto result = applyMarkup(source, {text(0, 0.1, 0.1, "Café “5 €”", 12)});
  // A round trip: the text goes in as UTF-8, is stored in WinAnsi and must come back from
  // extraction as the same UTF-8.
  EXPECT_NE(extractText(result).fullText.find("Café “5 €”"), std::string::npos);
  // The record list is empty, so the refusal comes from the document's encryption and not from any
  // record.
  EXPECT_EQ(
      kindOf([&] { applyMarkup(test::makePdf({.pages = {{"x"}}, .ownerPassword = "o"}), {}); }),
      Error::Kind::Encrypted);
}

TEST(ApplyMarkup, NumbersStayPdfNumbersUnderADecimalCommaLocale) {
  // Stays in force until the end of the test, so writing, parsing and checking all run under it.
  // Under such a locale, locale-aware formatting would write 20.05 as "20,05", which is not a PDF
  // number.
  const test::DecimalCommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << "no decimal-comma locale on this machine";
  const auto source = pageWithBoxes("/MediaBox [0 0 200.5 300]");
  const auto result =
      applyMarkup(source, {text(0, 0.1, 0.25, "x", 10.5),
                           line(Kind::Highlight, 0, {{0.1, 0.3}, {0.3, 0.3}}, 7.5, "#123")});
  expectSound(result);
  auto pdf = parse(result);
  // The values are chosen to have fractions: 0.1 × 200.5 = 20.05, and the baseline is 300 - 75 -
  // 10.5 = 214.5. The short colour doubles its digits, so "#123" is 0x11, 0x22, 0x33 and 17 / 255
  // gives 0.0667.
  EXPECT_EQ(overlayOf(*pdf, 0),
            "q\nBT\n1 0 0 rg\n/PvF 10.5 Tf\n20.05 214.5 Td\n(x) Tj\nET\nQ\n"
            "q\n/PvGS gs\n0.0667 0.1333 0.2 RG\n7.5 w\n0 J\n1 j\n20.05 210 m\n60.15 210 l\nS\nQ\n");
}

// ---- Records as the page sends them ----------------------------------------------------------

TEST(ParseMarkupRecords, ReadsEachKindUnderItsOwnFieldNames) {
  // The input mixes the accepted spellings: an extra "id", a text with and without "family", and
  // points named nx and ny for a pen but x and y for a highlight.
  const auto records = parseMarkupRecords(R"([
    {"id": "m1", "kind": "text", "page": 0, "nx": 0.1, "ny": 0.2, "text": "Hi", "size": 14,
     "color": "#000000", "family": "times"},
    {"kind": "text", "page": 1, "nx": 0, "ny": 0, "text": "x", "size": 6, "color": "#000"},
    {"kind": "image", "page": 2, "nx": 0.1, "ny": 0.2, "nw": 0.3, "nh": 0.4, "dataUrl": "data:,"},
    {"kind": "draw", "page": 0, "color": "#e03131", "size": 2.2,
     "points": [{"nx": 0.1, "ny": 0.2}, {"nx": 0.3, "ny": 0.4}]},
    {"kind": "highlight", "page": 0, "color": "#ffd43b", "size": 20,
     "points": [{"x": 0.5, "y": 0.6}, {"x": 0.7, "y": 0.6}]}
  ])");
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].kind, Kind::Text);
  EXPECT_EQ(records[0].family, "times");
  EXPECT_EQ(records[0].size, 14);
  EXPECT_EQ(records[1].family, "") << "missing: Helvetica";
  EXPECT_EQ(records[2].kind, Kind::Image);
  EXPECT_EQ(records[2].nh, 0.4);
  EXPECT_EQ(records[3].kind, Kind::Draw);
  ASSERT_EQ(records[3].points.size(), 2u);
  EXPECT_EQ(records[3].points[1].ny, 0.4);
  EXPECT_EQ(records[4].kind, Kind::Highlight);
  // The highlight's "x" ends up in the same field as a pen's "nx", so later code sees one form of
  // point.
  EXPECT_EQ(records[4].points[0].nx, 0.5);

  // In order: an object in place of the array, broken JSON, an unknown kind, a text record without
  // its text, a page number that is not whole, and a point whose nx is a string and whose ny is
  // absent. Syntax errors and bad fields are reported with the same error kind.
  const char* refused[] = {
      "{}",
      "not json",
      R"([{"kind": "box", "page": 0}])",
      R"([{"kind": "text", "page": 0, "nx": 0, "ny": 0, "size": 12, "color": "#000"}])",
      R"([{"kind": "text", "page": 0.5, "nx": 0, "ny": 0, "text": "a", "size": 12, "color": "#000"}])",
      R"([{"kind": "draw", "page": 0, "color": "#000", "size": 2, "points": [{"nx": "0"}]}])",
  };
  for (const char* json : refused) {
    EXPECT_EQ(kindOf([&] { parseMarkupRecords(json); }), Error::Kind::InvalidArgument) << json;
  }
}

}  // namespace
}  // namespace pv
