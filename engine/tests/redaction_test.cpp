/*
 * Checks redaction from both ends: redactPages must turn each page that has a box into a picture
 * and copy the others, and verifyRedaction must accept that result and reject pages with
 * leftovers. Boxes give a page index counted from 0 and a rectangle as fractions of the page as
 * shown, measured from the top left. Results are examined through extracted text, the parsed PDF
 * objects and the rendered pixels. Documents come from makePdf, or from pageWithBoxes where the
 * exact page boxes and drawing operators matter.
 */
#include <gtest/gtest.h>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cmath>
#include <string>
#include <vector>

#include "decimal_comma_locale.h"
#include "op_checks.h"
#include "pdf_fixtures.h"
#include "pv/error.h"
#include "pv/redaction.h"
#include "pv/text.h"
#include "render/mupdf_renderer.h"
#include "syntax/pdf_number.h"

namespace pv {
namespace {

using test::expectSound;
using test::kindOf;
using test::parse;
using test::streamText;

QPDFObjectHandle pageOf(QPDF& pdf, int index) {
  // at() throws for an index past the last page, which a negative index also becomes through the
  // cast.
  return pdf.getAllPages().at(static_cast<std::size_t>(index));
}

// The one picture a redacted page shows.
QPDFObjectHandle pictureOf(QPDF& pdf, int index) {
  // The picture is found without relying on its resource name. The count is expected to be one, so
  // a second image left in the resources is reported here.
  auto xobjects = pageOf(pdf, index).getKey("/Resources").getKey("/XObject");
  EXPECT_EQ(xobjects.getKeys().size(), 1u);
  return xobjects.getKey(*xobjects.getKeys().begin());
}

// One page of text with the given box entries, the text near its top-left corner as shown.
Bytes pageWithBoxes(const std::string& boxes, const std::string& content) {
  // The box entries are pasted into the page dictionary as they are, so /Rotate can be passed
  // along with them. The content may use the font under the name /F1.
  return test::pdfFromObjects(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R " + boxes +
           " /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
       test::streamObject("", content),
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
}

TEST(RedactPages, OnlyPagesWithBoxesBecomePicturesAndTheCheckAgrees) {
  test::DocumentSpec spec;
  for (const char* marker : {"alpha", "bravo", "charlie", "delta", "echo"}) {
    spec.pages.push_back({marker});
  }
  spec.documentLevelExtras = true;
  const auto source = test::makePdf(spec);
  // A small box: the whole page goes, not only what is under the box.
  const std::vector<RedactionBox> boxes = {{2, 0.1, 0.1, 0.2, 0.05}};
  const auto result = redactPages(source, boxes);
  expectSound(result);

  // Text is checked in two independent ways: by extraction here, and further down by searching the
  // content streams for the markers. The null entry in kept stands for the redacted page, index 2.
  const auto text = extractText(result);
  ASSERT_EQ(text.pages.size(), 5u);
  const char* kept[] = {"alpha", "bravo", nullptr, "delta", "echo"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const auto& page = text.pages[static_cast<std::size_t>(i)];
    if (kept[i] == nullptr) {
      EXPECT_TRUE(page.spans.empty()) << page.text;
    } else {
      EXPECT_EQ(page.text, std::string(kept[i]) + "\n");
    }
  }
  auto pdf = parse(result);
  EXPECT_EQ(test::pageMarkers(*pdf),
            (std::vector<std::string>{"alpha", "bravo", "", "delta", "echo"}));

  // Nothing of the source's catalogue, and the six information fields empty.
  auto root = pdf->getRoot();
  for (const char* key : {"/Outlines", "/AcroForm", "/Names", "/Metadata"}) {
    EXPECT_FALSE(root.hasKey(key)) << key;
  }
  auto info = pdf->getTrailer().getKey("/Info");
  // The fields must be present as strings; a missing key would fail the assertion as well.
  for (const char* key : {"/Title", "/Author", "/Subject", "/Keywords", "/Producer", "/Creator"}) {
    ASSERT_TRUE(info.getKey(key).isString()) << key;
    EXPECT_EQ(info.getKey(key).getUTF8Value(), "") << key;
  }

  const auto check = verifyRedaction(result, boxes);
  EXPECT_TRUE(check.passed);
  EXPECT_EQ(check.spans, 0);
  EXPECT_EQ(check.strayImages, 0);
  EXPECT_EQ(check.annotations, 0);
}

TEST(RedactPages, PicturesAreTwoPixelsPerPointWithinFourMillionPixelsOnAnUprightPage) {
  struct Case {
    const char* name;
    std::string boxes;
    // These are the sizes after cropping and turning: the CropBox [10 20 210 320] is 200 x 300,
    // which a turn by 270° shows as 300 x 200.
    double w, h;  // shown, in points
  };
  const Case cases[] = {
      {"letter", "/MediaBox [0 0 612 792]", 612, 792},
      {"A4", "/MediaBox [0 0 595.28 841.89]", 595.28, 841.89},
      {"A3-like, over the pixel cap", "/MediaBox [0 0 842 1191]", 842, 1191},
      {"turned by 90", "/MediaBox [0 0 200 300] /Rotate 90", 300, 200},
      {"turned by 270 with an offset CropBox",
       "/MediaBox [-100 -100 500 500] /CropBox [10 20 210 320] /Rotate 270", 300, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto source = pageWithBoxes(c.boxes, "BT /F1 12 Tf 20 20 Td (text) Tj ET");
    const auto result = redactPages(source, {{0, 0.5, 0.5, 0.1, 0.1}});
    expectSound(result);
    auto pdf = parse(result);
    auto page = pageOf(*pdf, 0);
    EXPECT_FALSE(page.hasKey("/Rotate"));
    // The new page starts at the origin and has the turned size itself, so neither /Rotate nor the
    // CropBox offset may carry over.
    const auto box = page.getKey("/MediaBox").getArrayAsRectangle();
    EXPECT_NEAR(box.llx, 0, 1e-9);
    EXPECT_NEAR(box.lly, 0, 1e-9);
    EXPECT_NEAR(box.urx, c.w, 1e-6);
    EXPECT_NEAR(box.ury, c.h, 1e-6);

    auto picture = pictureOf(*pdf, 0).getDict();
    const long long W = picture.getKey("/Width").getIntValue();
    const long long H = picture.getKey("/Height").getIntValue();
    EXPECT_LE(W * H, kRedactionMaxPixels);
    // At two pixels per point the area is four times that in square points. A4 stays below the cap
    // and gets 1191 x 1684 pixels, both sides rounded up from 1190.56 and 1683.78.
    if (c.w * c.h * 4 <= kRedactionMaxPixels) {
      EXPECT_EQ(W, static_cast<long long>(std::ceil(c.w * 2)));
      EXPECT_EQ(H, static_cast<long long>(std::ceil(c.h * 2)));
    } else {
      // The page of 842 x 1191 points would need 1684 x 2382 = 4,011,288 pixels. Under a cap of
      // four million both sides shrink by the square root of the ratio, about 0.9986, which puts
      // the width near 1681, between the bounds 1675.58 and 1684. The proportions may differ
      // slightly because each side is a whole number of pixels.
      EXPECT_LT(W, c.w * 2);
      EXPECT_GT(W, c.w * 1.99);  // only just below
      EXPECT_NEAR(static_cast<double>(H) / W, c.h / c.w, 2.0 / W);
    }
  }
}

// What the viewer showed is what the picture shows: text at the top left as shown stays at the
// top left of the upright page, and the box is black to one pixel beyond its edges.
TEST(RedactPages, ThePictureShowsThePageAsShownWithTheBoxesBurnedIn) {
  // Shown 300 × 200 after turning: the black square drawn at the MediaBox's lower left appears
  // at the top left.
  const auto source =
      pageWithBoxes("/MediaBox [0 0 200 300] /Rotate 90", "0 0 0 rg 0 0 40 40 re f");
  // On the picture of 600 x 400 pixels, the first box spans x from 0.5 x 600 = 300 to 450 and y
  // from 0.25 x 400 = 100 to 300. The second spans 540 to 600 and 360 to 400, so it touches the
  // right and bottom edges.
  const std::vector<RedactionBox> boxes = {{0, 0.5, 0.25, 0.25, 0.5}, {0, 0.9, 0.9, 0.1, 0.1}};
  const auto result = redactPages(source, boxes);
  auto renderer = render::MupdfRenderer::open(nullptr, result, 600, std::nullopt);
  const auto raster = renderer->draw(0, 600, std::nullopt);  // the picture's own resolution
  ASSERT_EQ(raster.view.height, 400);
  auto grey = [&](int x, int y) {
    // Pixels take three bytes each, and rows are stride bytes apart. The page holds just black and
    // white, so the first channel is enough.
    return static_cast<int>(raster.view.pixels[y * raster.view.stride + x * 3]);
  };
  // The 40 point square covers 80 x 80 pixels here. The next probe, at 100, 100, lies outside both
  // the square and the boxes, which shows that the rest stays white.
  EXPECT_EQ(grey(20, 20), 0) << "the page's own square, top left as shown";
  EXPECT_EQ(grey(100, 100), 255);
  // First box: pixels 300…450 × 100…300, widened by one.
  for (const auto& [x, y, value] : std::vector<std::tuple<int, int, int>>{{299, 99, 0},
                                                                          {450, 300, 0},
                                                                          {375, 200, 0},
                                                                          {297, 200, 255},
                                                                          {452, 200, 255},
                                                                          {375, 97, 255},
                                                                          {375, 302, 255}}) {
    EXPECT_EQ(grey(x, y), value) << x << ", " << y;
  }
  // Second box runs to the corner: the edge pixels are covered.
  EXPECT_EQ(grey(599, 399), 0);
  // Pixel 539, 359 is the one-pixel margin around the second box, which starts at 540, 360. The
  // probe at 537, 357 leaves one pixel between the two untested, as the probes around the first
  // box do.
  EXPECT_EQ(grey(539, 359), 0);
  EXPECT_EQ(grey(537, 357), 255);
}

TEST(RedactPages, WithoutBoxesEveryPageIsCopiedAndTheInformationStillBlanked) {
  test::DocumentSpec spec;
  spec.pages = {{"one"}, {"two"}};
  spec.documentLevelExtras = true;
  // A box for page index 5 of a two-page document matches no page, so it must behave just like an
  // empty list and not raise an error.
  const std::vector<RedactionBox> outside = {{5, 0, 0, 1, 1}};
  for (const auto& boxes : {std::vector<RedactionBox>{}, outside}) {
    const auto result = redactPages(test::makePdf(spec), boxes);
    expectSound(result);
    auto pdf = parse(result);
    EXPECT_EQ(test::pageMarkers(*pdf), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(pdf->getTrailer().getKey("/Info").getKey("/Title").getUTF8Value(), "");
    EXPECT_TRUE(verifyRedaction(result, boxes).passed);
  }
  EXPECT_EQ(
      kindOf([&] { redactPages(test::makePdf({.pages = {{"x"}}, .ownerPassword = "o"}), {}); }),
      Error::Kind::Encrypted);
}

TEST(VerifyRedaction, FailsForTextImagesOrNotesLeftOnARedactedPage) {
  const auto textPage =
      pageWithBoxes("/MediaBox [0 0 200 300]", "BT /F1 12 Tf 20 20 Td (left) Tj ET");
  // The box covers the whole page, but what counts is that page 0 has one at all.
  const auto checked = verifyRedaction(textPage, {{0, 0, 0, 1, 1}});
  EXPECT_FALSE(checked.passed);
  EXPECT_EQ(checked.spans, 1);
  // The same document passes for boxes on no page of it: only redacted pages count.
  EXPECT_TRUE(verifyRedaction(textPage, {}).passed);

  // A picture page with a second image, an inline image and a note.
  const std::string image =
      "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
      "/BitsPerComponent 8 /Length 1 >>\nstream\n\x80\nendstream";
  // The picture drawn as /Page is the one a redacted page may have. /Extra is listed in the
  // resources but never drawn, and still counts as stray, because its data would remain in the
  // file. The inline image has no resource entry and can only be found in the content stream.
  const auto cluttered = test::pdfFromObjects(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources << /XObject << /Page 5 0 R "
       "/Extra 6 0 R >> >> /Contents 4 0 R /Annots [<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] "
       "/Contents (hidden) >>] >>",
       test::streamObject("",
                          "q 10 0 0 10 0 0 cm /Page Do Q BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI"),
       image, image});
  const auto stray = verifyRedaction(cluttered, {{0, 0, 0, 1, 1}});
  EXPECT_FALSE(stray.passed);
  EXPECT_EQ(stray.strayImages, 2) << "the second image and the inline one";
  EXPECT_EQ(stray.annotations, 1);
}

TEST(RedactPages, NumbersStayPdfNumbersUnderADecimalCommaLocale) {
  // The locale has to stay in force while redactPages writes its numbers, as a comma in 200.5
  // would break both the MediaBox and the content stream.
  const test::DecimalCommaLocale locale;
  // Without such a locale the checks below would pass without testing anything, so the test
  // reports itself as skipped.
  if (!locale.active()) GTEST_SKIP() << "no decimal-comma locale on this machine";
  const auto source =
      pageWithBoxes("/MediaBox [0 0 200.5 300.25]", "BT /F1 12 Tf 20 20 Td (x) Tj ET");
  const auto result = redactPages(source, {{0, 0.1, 0.1, 0.2, 0.2}});
  expectSound(result);
  const pdf::ClassicNumbers
      classic;  // for reading the result back: qpdf reads reals with the C library
  auto pdf = parse(result);
  const auto box = pageOf(*pdf, 0).getKey("/MediaBox").getArrayAsRectangle();
  // Exact comparison works because 200.5 and 300.25 can be represented exactly in binary.
  EXPECT_EQ(box.urx, 200.5);
  EXPECT_EQ(box.ury, 300.25);
  // An image fills the unit square, so the matrix scales it to the full page size in points.
  EXPECT_EQ(streamText(pageOf(*pdf, 0).getKey("/Contents")),
            "q 200.5 0 0 300.25 0 0 cm /Page Do Q\n");
  EXPECT_TRUE(verifyRedaction(result, {{0, 0.1, 0.1, 0.2, 0.2}}).passed);
}

}  // namespace
}  // namespace pv
