/*
 * Checks that compression replaces the pages of a PDF with one JPEG picture per page, keeping
 * displayed sizes, passwords and permissions while text, fonts and source metadata go. Each test
 * builds a small PDF in memory, runs compressPages or compressIfSmaller on it and parses the
 * result with qpdf to inspect its objects. Where structure alone proves too little, sample() draws
 * the result again and looks at a single pixel, so a picture that is turned, shifted or blank is
 * noticed. The tests share only constants and helper functions, so they can run in any order.
 */
#include <gtest/gtest.h>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "decimal_comma_locale.h"
#include "op_checks.h"
#include "pdf_fixtures.h"
#include "pv/compress.h"
#include "pv/error.h"
#include "pv/text.h"
#include "render/mupdf_renderer.h"
#include "pv/version.h"

namespace pv {
namespace {

using test::expectSound;
using test::kindOf;
using test::parse;

// The /Length counts only the bytes of data; the newline added before endstream is a separator and
// is not part of the stream.
std::string stream(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// One page per entry: the page dictionary's own keys and its content. Helvetica is /F1.
Bytes pagesPdf(const std::vector<std::pair<std::string, std::string>>& pages) {
  // The position in this vector fixes the object number, which is the index plus one: catalog 1,
  // page tree 2, font 3, information dictionary 4. The references written as text below rely on
  // that order, so a new fixed object must go after these four and before the loop.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                      "<< /Title (Source title) /Author (Someone) >>"};
  std::string kids;
  for (const auto& [keys, content] : pages) {
    // Must run before the push, while the size still gives the number of the next object. For the
    // first page the size is 4, so the page is object 5 and its content, two past the size, is
    // object 6; the second page gets 7 and 8.
    kids += std::to_string(objects.size() + 1) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R " + keys +
                      " /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                      std::to_string(objects.size() + 2) + " 0 R >>");
    objects.push_back(stream(content));
  }
  // The page tree is filled in last because its /Kids are known only after the loop; the empty
  // string held its place as object 2.
  objects[1] =
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  auto pdf = test::pdfFromObjects(objects);
  // Give the file an information dictionary, which compression must not carry over.
  const std::string text(pdf.begin(), pdf.end());
  // The last match is the one in the trailer, behind the objects and the cross-reference table.
  // Inserting text there moves none of the byte offsets that the table records. If the key were
  // absent, substr(npos) would throw instead of giving a PDF without /Info.
  const auto at = text.rfind("/Root 1 0 R");
  std::string withInfo = text.substr(0, at) + "/Info 4 0 R " + text.substr(at);
  return Bytes(withInfo.begin(), withInfo.end());
}

// Fills x from 0 to 100 and y from 0 to 300, which is exactly the left half of a 200 × 300 page.
// The asymmetry is what lets a test tell the page's sides apart after rotation.
const std::string kRedLeftHalf = "1 0 0 rg 0 0 100 300 re f";
const std::string kText = "BT /F1 24 Tf 20 150 Td (needle haystack) Tj ET";

struct Pixel {
  int r, g, b;
};

// The result's page drawn `width` pixels wide, sampled at fractions of its size.
Pixel sample(const Bytes& pdf, int page, double fx, double fy, int width = 300) {
  // Opens the PDF afresh on each call, so samples share no renderer state. The fractions run from
  // the top left corner and must stay below 1: at width 300, 0.5 gives column 150, while 1.0 would
  // give column 300, one past the last.
  auto renderer = render::MupdfRenderer::open(nullptr, pdf, width, {});
  const auto raster = renderer->draw(page, width, std::nullopt);
  const int x = static_cast<int>(fx * raster.view.width);
  const int y = static_cast<int>(fy * raster.view.height);
  // Rows are stride bytes apart, which may be more than three times the width, and each pixel
  // takes three bytes.
  const auto* p = raster.view.pixels + y * raster.view.stride + x * 3;
  return {p[0], p[1], p[2]};
}

// The thresholds are loose because JPEG is lossy and the page is scaled twice, so pure red does
// not come back as exactly 255, 0, 0.
bool reddish(const Pixel& p) { return p.r > 200 && p.g < 60 && p.b < 60; }
bool whitish(const Pixel& p) { return p.r > 240 && p.g > 240 && p.b > 240; }

// Names match exactly, so a capital letter or an empty name gives no level rather than a default
// one.
TEST(Compress, LevelsByName) {
  EXPECT_EQ(compressionLevelNamed("light")->width, 1400);
  EXPECT_DOUBLE_EQ(compressionLevelNamed("light")->quality, 0.72);
  EXPECT_EQ(compressionLevelNamed("strong")->width, 1000);
  EXPECT_DOUBLE_EQ(compressionLevelNamed("strong")->quality, 0.55);
  EXPECT_FALSE(compressionLevelNamed("Light"));
  EXPECT_FALSE(compressionLevelNamed(""));
}

// The three pages cover a rotated page, a page cropped to part of its MediaBox and a plain one.
// Each must come out with its box starting at the origin and its size as displayed: 200 × 300
// turned by 90° becomes 300 × 200, and the crop from 50,100 to 150,300 becomes 100 × 200.
TEST(Compress, EveryPageBecomesOneUprightJpegOfTheVisibleSize) {
  const auto source = pagesPdf({
      {"/MediaBox [0 0 200 300] /Rotate 90", kRedLeftHalf},
      {"/MediaBox [0 0 200 300] /CropBox [50 100 150 300]", kText},
      {"/MediaBox [0 0 612 792]", kText},
  });
  std::vector<std::pair<int, int>> progress;
  const auto result = compressPages(
      source, kCompressStrong, [&](int done, int total) { progress.emplace_back(done, total); });
  // Progress is reported once per finished page, counting from one, with the total unchanged
  // throughout.
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
  auto pdf = parse(result);
  const auto& pages = pdf->getAllPages();
  ASSERT_EQ(pages.size(), 3u);
  struct Want {
    double w, h;
    int px, py;
  };
  // Heights in pixels are rounded up: 1000 × 200 / 300 = 666.7.
  const Want wants[] = {{300, 200, 1000, 667}, {100, 200, 1000, 2000}, {612, 792, 1000, 1295}};
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    QPDFObjectHandle page = pages[i];
    // The rotation is drawn into the picture, so a /Rotate left on the page would turn it a second
    // time.
    EXPECT_FALSE(page.hasKey("/Rotate"));
    const auto box = page.getKey("/MediaBox").getArrayAsRectangle();
    EXPECT_NEAR(box.llx, 0, 1e-6);
    EXPECT_NEAR(box.lly, 0, 1e-6);
    EXPECT_NEAR(box.urx, wants[i].w, 1e-3);
    EXPECT_NEAR(box.ury, wants[i].h, 1e-3);
    auto xobjects = page.getKey("/Resources").getKey("/XObject");
    // Asserted rather than expected, because the next line dereferences the first key and needs
    // one to exist.
    ASSERT_EQ(xobjects.getKeys().size(), 1u);
    auto image = xobjects.getKey(*xobjects.getKeys().begin());
    auto dict = image.getDict();
    EXPECT_EQ(dict.getKey("/Subtype").getName(), "/Image");
    EXPECT_EQ(dict.getKey("/Filter").getName(), "/DCTDecode");
    EXPECT_EQ(dict.getKey("/Width").getIntValue(), wants[i].px);
    EXPECT_EQ(dict.getKey("/Height").getIntValue(), wants[i].py);
    // The raw data is the stream before any filter is undone, so these are the bytes of the JPEG
    // file itself. It must begin with the start marker FF D8 and end with the end marker FF D9;
    // the size check keeps the four reads inside the buffer.
    const auto raw = image.getRawStreamData();
    ASSERT_GT(raw->getSize(), 4u);
    const unsigned char* data = raw->getBuffer();
    EXPECT_TRUE(data[0] == 0xFF && data[1] == 0xD8) << "a JPEG, stored as encoded";
    EXPECT_TRUE(data[raw->getSize() - 2] == 0xFF && data[raw->getSize() - 1] == 0xD9);
    const auto content = test::streamText(page.getKey("/Contents"));
    EXPECT_NE(content.find(" Do"), std::string::npos) << content;
  }
  expectSound(result);

  // The source's rotation is in the picture: the red left half of the unrotated page is the top
  // half of the displayed one, and the empty half is white.
  EXPECT_TRUE(reddish(sample(result, 0, 0.5, 0.25)));
  EXPECT_TRUE(whitish(sample(result, 0, 0.5, 0.75)));
}

// An image is drawn into the unit square, so the matrix before it must scale that square to the
// page size with no offset. For a 200 × 300 page this is 200 0 0 300 0 0; other numbers would
// leave a margin or cut the picture.
TEST(Compress, ThePictureCoversThePageFromTheOrigin) {
  const auto result =
      compressPages(pagesPdf({{"/MediaBox [0 0 200 300]", kRedLeftHalf}}), kCompressLight);
  auto pdf = parse(result);
  QPDFObjectHandle page = pdf->getAllPages()[0];
  auto content = test::streamText(page.getKey("/Contents"));
  std::istringstream in(content);
  std::vector<std::string> tokens;
  for (std::string token; in >> token;) tokens.push_back(token);
  // Guards the range of eight tokens taken next and requires at least one more after cm.
  ASSERT_GE(tokens.size(), 9u);
  EXPECT_EQ((std::vector<std::string>(tokens.begin(), tokens.begin() + 8)),
            (std::vector<std::string>{"q", "200", "0", "0", "300", "0", "0", "cm"}));
  EXPECT_EQ(page.getKey("/Resources")
                .getKey("/XObject")
                .getKey("/Im0")
                .getDict()
                .getKey("/Width")
                .getIntValue(),
            1400);
  EXPECT_TRUE(reddish(sample(result, 0, 0.25, 0.5)));
  EXPECT_TRUE(whitish(sample(result, 0, 0.75, 0.5)));
}

// Searches the source first: two matches prove that findText can see the word, so finding none in
// the result means the text is gone and not that the search failed.
TEST(Compress, TextAndDocumentDataAreGone) {
  const auto source =
      pagesPdf({{"/MediaBox [0 0 300 300]", kText}, {"/MediaBox [0 0 300 300]", kText}});
  ASSERT_EQ(findText(source, "needle").size(), 2u);
  const auto result = compressPages(source, kCompressStrong);
  EXPECT_TRUE(findText(result, "needle").empty());
  const auto text = extractText(result);
  EXPECT_EQ(text.fullText.find_first_not_of(" \n"), std::string::npos) << text.fullText;

  auto pdf = parse(result);
  auto info = pdf->getTrailer().getKey("/Info");
  std::set<std::string> keys;
  for (const auto& key : info.getKeys()) keys.insert(key);
  // Compares the whole key set, so /Title and /Author from the source, or any other stray key,
  // fail the test.
  EXPECT_EQ(keys, (std::set<std::string>{"/CreationDate", "/Creator", "/ModDate", "/Producer"}));
  EXPECT_EQ(info.getKey("/Producer").getUTF8Value(), pv::kProductAndVersion);
  for (QPDFObjectHandle page : pdf->getAllPages()) {
    EXPECT_FALSE(page.getKey("/Resources").hasKey("/Font"));
  }
}

// Both levels get the same page, so the size difference comes only from width and quality: 1000
// pixels at 0.55 against 1400 at 0.72.
TEST(Compress, StrongIsSmallerThanLight) {
  const auto source = pagesPdf({{"/MediaBox [0 0 612 792]", kText + "\n" + kRedLeftHalf}});
  EXPECT_LT(compressPages(source, kCompressStrong).size(),
            compressPages(source, kCompressLight).size());
}

// An owner-password-only copy of `source` (no user password), with printing, changing and
// copying forbidden, encrypted by qpdf with R4 (AES-128) or R6 (AES-256).
Bytes ownerPasswordOnly(const Bytes& source, int revision) {
  auto pdf = parse(source);
  QPDFWriter writer(*pdf);
  writer.setOutputMemory();
  // Any revision other than 6 takes the R4 branch. The empty first argument is the user password,
  // which lets the file open without one. The true after the owner password allows accessibility;
  // the five false values and qpdf_r3p_none deny extracting, assembling, annotating, form filling,
  // other changes and printing.
  if (revision == 6) {
    writer.setR6EncryptionParameters("", "owner", true, false, false, false, false, false,
                                     qpdf_r3p_none, true);
  } else {
    writer.setR4EncryptionParametersInsecure("", "owner", true, false, false, false, false, false,
                                             qpdf_r3p_none, true, true);
  }
  writer.write();
  const auto buffer = writer.getBufferSharedPointer();
  return Bytes(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
}

// Rewriting a document could silently drop its encryption and so lift the owner's restrictions.
// The result is opened twice, without a password to see what a reader may do and with the owner
// password to see that it is still accepted.
TEST(Compress, AnOwnerRestrictedSourceKeepsItsPasswordsAndPermissions) {
  const auto plain = pagesPdf({{"/MediaBox [0 0 200 300]", kRedLeftHalf},
                               {"/MediaBox [0 0 200 300]", kText}});
  for (const int revision : {4, 6}) {
    SCOPED_TRACE(revision);
    const auto source = ownerPasswordOnly(plain, revision);
    auto before = parse(source);
    ASSERT_TRUE(before->isEncrypted());
    const auto result = compressPages(source, kCompressStrong);

    auto after = parse(result);
    ASSERT_TRUE(after->isEncrypted()) << "the restrictions must not be lifted";
    // Opened with the empty user password, so the permission checks below describe a restricted
    // reader and not the owner.
    EXPECT_FALSE(after->ownerPasswordMatched());
    // The revision, the algorithm version and the permission bits must equal the source's, so R4
    // is not upgraded to R6 and no single permission changes.
    for (const char* key : {"/R", "/V", "/P"}) {
      EXPECT_EQ(after->getTrailer().getKey("/Encrypt").getKey(key).getIntValue(),
                before->getTrailer().getKey("/Encrypt").getKey(key).getIntValue())
          << key;
    }
    EXPECT_FALSE(after->allowModifyAll());
    EXPECT_FALSE(after->allowPrintLowRes());
    EXPECT_FALSE(after->allowExtractAll());
    auto owner = parse(result, "owner");
    EXPECT_TRUE(owner->ownerPasswordMatched()) << "the owner password still opens it";
    EXPECT_EQ(owner->getAllPages().size(), 2u);
    EXPECT_TRUE(reddish(sample(result, 0, 0.25, 0.5)));
    std::string report;
    EXPECT_TRUE(test::passesQpdfCheck(result, &report)) << report;
  }
}

// A page showing a 600 × 600 colour gradient stored raw: 1 MB that a JPEG holds in a few KB.
Bytes rawGradientPdf() {
  std::string pixels;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 600; ++x) {
      // Red grows from 0 at x = 0 to 255 at x = 599, and green does the same with y. The cast
      // keeps the byte even where char is signed, and 600 × 600 × 3 gives 1,080,000 bytes.
      pixels += static_cast<char>(x * 255 / 599);
      pixels += static_cast<char>(y * 255 / 599);
      pixels += static_cast<char>(128);
    }
  }
  return test::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /XObject << /Im 5 0 R "
      ">> >> /Contents 4 0 R >>",
      stream("q 300 0 0 300 0 0 cm /Im Do Q"),
      "<< /Type /XObject /Subtype /Image /Width 600 /Height 600 /ColorSpace /DeviceRGB "
      "/BitsPerComponent 8 /Length " +
          std::to_string(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream",
  });
}

// A short text page is a few hundred bytes but a large picture, while the raw gradient shrinks
// greatly, so the two cases fall clearly on either side of the size comparison.
TEST(Compress, OnlyAResultSmallerThanTheSourceIsOffered) {
  struct Case {
    const char* name;
    Bytes source;
    bool smaller;
  };
  const Case cases[] = {
      {"text pages grow as pictures",
       pagesPdf({{"/MediaBox [0 0 612 792]", kText},
                 {"/MediaBox [0 0 612 792]", kText},
                 {"/MediaBox [0 0 612 792]", kText}}),
       false},
      {"a raw image shrinks", rawGradientPdf(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> progress;
    const auto outcome = compressIfSmaller(c.source, kCompressLight,
                                           [&](int done, int) { progress.push_back(done); });
    EXPECT_EQ(outcome.sizeBefore, c.source.size());
    // When the result is not smaller there are no bytes at all, so a caller must test the optional
    // before using it; the sizes are filled in either way.
    EXPECT_EQ(outcome.bytes.has_value(), c.smaller);
    if (c.smaller) {
      EXPECT_EQ(progress, (std::vector<int>{1}));
      EXPECT_LT(outcome.sizeAfter, outcome.sizeBefore);
      EXPECT_EQ(outcome.bytes->size(), outcome.sizeAfter);
      expectSound(*outcome.bytes);
    } else {
      EXPECT_GE(outcome.sizeAfter, outcome.sizeBefore);
      // The first page's picture already outweighs the whole source: the rest are not drawn.
      EXPECT_TRUE(progress.empty()) << progress.size();
    }
  }
}

// The locale object lives to the end of the test, so compressing, parsing and the checks run under
// the decimal comma. A number written as 200,5 would damage both the MediaBox and the drawing
// matrix, which is why fractional sizes are used.
TEST(Compress, PageSizesKeepTheirDecimalPointUnderADecimalCommaLocale) {
  test::DecimalCommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << "no decimal-comma locale on this machine (de_DE.UTF-8)";
  const auto result =
      compressPages(pagesPdf({{"/MediaBox [0 0 200.5 300.25]", kRedLeftHalf}}), kCompressStrong);
  auto pdf = parse(result);
  QPDFObjectHandle page = pdf->getAllPages().at(0);
  EXPECT_EQ(page.getKey("/MediaBox").unparse(), "[ 0 0 200.5 300.25 ]");
  const auto content = test::streamText(page.getKey("/Contents"));
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(content.rfind("q 200.5 0 0 300.25 0 0 cm", 0), 0u) << content;
  expectSound(result);

  // A document without pages is saved with one blank A4 page.
  const auto empty = compressPages(
      test::pdfFromObjects(
          {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}),
      kCompressStrong);
  auto blank = parse(empty);
  EXPECT_EQ(QPDFObjectHandle(blank->getAllPages().at(0)).getKey("/MediaBox").unparse(),
            "[ 0 0 595.28 841.89 ]");
}

// A user password raises PasswordNeeded, unlike the owner-only files above, which open and are
// compressed. The braces hold width and then quality: a width of 0, a quality of 0 and a quality
// above 1 are each refused on an otherwise good document.
TEST(Compress, BadInputsRaiseTheirKind) {
  const std::string junk = "this is not a PDF";
  EXPECT_EQ(kindOf([&] { compressPages(Bytes(junk.begin(), junk.end()), kCompressLight); }),
            Error::Kind::Parse);
  const auto locked =
      test::makePdf({.pages = {{"x"}}, .userPassword = "user", .ownerPassword = "owner"});
  EXPECT_EQ(kindOf([&] { compressPages(locked, kCompressLight); }), Error::Kind::PasswordNeeded);
  const auto fine = test::makePdf(1);
  EXPECT_EQ(kindOf([&] { compressPages(fine, {0, 0.5}); }), Error::Kind::InvalidArgument);
  EXPECT_EQ(kindOf([&] { compressPages(fine, {1000, 0}); }), Error::Kind::InvalidArgument);
  EXPECT_EQ(kindOf([&] { compressPages(fine, {1000, 1.5}); }), Error::Kind::InvalidArgument);
}

}  // namespace
}  // namespace pv
