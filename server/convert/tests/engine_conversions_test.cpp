/*
 * Drives the converters with small PDFs built in memory and compares what comes out with exact
 * expectations: zip entry names, pixel sizes read from image headers, page text, table rows and
 * cell XML. Whole jobs go through runConversion with default ConverterSettings, while
 * renderPageImages, tableSheets and flatOds are called directly where a test needs to see that
 * step's own output. A damaged input has to end in a ConversionError with the same sentence for
 * each kind tried.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pv/convert/converters.h"
#include "pv/convert/spreadsheet.h"
#include "pv/render.h"
#include "pv/text.h"
#include "test_pdfs.h"

namespace pv::convert {
namespace {

using test::Placed;

TEST(JobKinds, NamesAndResultsMatchWhatClientsAskFor) {
  // Each name is looked up and the kind found is turned back into its name, so the two mappings
  // must stay inverse to each other.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"pdf-to-word", "docx"}, {"pdf-to-powerpoint", "pptx"}, {"pdf-to-excel", "xlsx"},
      {"pdf-to-text", "txt"},  {"pdf-to-jpg", "zip"},         {"pdf-to-png", "zip"},
      {"ocr-pdf", "pdf"}};
  for (const auto& [name, extension] : cases) {
    const auto kind = jobKindNamed(name);
    // ASSERT rather than EXPECT, because the next lines dereference the optional.
    ASSERT_TRUE(kind) << name;
    EXPECT_EQ(jobKindName(*kind), name);
    EXPECT_EQ(resultExtension(*kind), extension) << name;
  }
  // An unknown name has to come back as an empty result, not as a throw or a default kind.
  EXPECT_FALSE(jobKindNamed("pdf-to-exe"));
  EXPECT_FALSE(jobKindNamed(""));
}

TEST(PageImages, ZipHoldsOneImageOfEachPage) {
  const auto pdf = test::textPdf({{{.text = "one"}}, {{.text = "two"}}, {{.text = "three"}}});
  struct Case {
    JobKind kind;
    std::vector<std::string> names;
  };
  // Page numbers are padded to four digits, so sorting by name keeps page order: page-0002 comes
  // before page-0010.
  for (const auto& c : {Case{JobKind::PdfToPng, {"page-0001.png", "page-0002.png", "page-0003.png"}},
                        Case{JobKind::PdfToJpg, {"page-0001.jpg", "page-0002.jpg", "page-0003.jpg"}}}) {
    const auto zip = runConversion(c.kind, pdf, ConverterSettings{});
    EXPECT_EQ(test::zipEntryNames(zip), c.names);
  }
}

TEST(PageImages, AreDrawnAtTheResolutionAsked) {
  // A US Letter page (612 × 792 points) is 8.5 × 11 inches.
  const auto pdf = test::textPdf({{{.text = "size"}}});
  struct Case {
    int dpi;
    PageImageFormat format;
    std::uint32_t width, height;
  };
  // At 150 dpi the page is 8.5 × 150 = 1275 by 11 × 150 = 1650 pixels; at 72 dpi one point is one
  // pixel.
  for (const auto& c : {Case{150, PageImageFormat::Png, 1275, 1650},
                        Case{72, PageImageFormat::Png, 612, 792},
                        Case{150, PageImageFormat::Jpeg, 1275, 1650}}) {
    std::vector<Bytes> images;
    renderPageImages(pdf, c.dpi, c.format, 85, [&](int, Bytes&& image) { images.push_back(image); });
    // Stops here if the count is wrong, since images[0] is read next.
    ASSERT_EQ(images.size(), 1u);
    const auto& image = images[0];
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (c.format == PageImageFormat::Png) {
      // IHDR: width and height, big-endian, right after the signature and the chunk header.
      width = (image[16] << 24) | (image[17] << 16) | (image[18] << 8) | image[19];
      // The signature and the chunk header take 8 bytes each, so the width starts at byte 16 and
      // the height at byte 20. A width of 1275 is stored as 00 00 04 FB: 4 × 256 + 251.
      height = (image[20] << 24) | (image[21] << 16) | (image[22] << 8) | image[23];
    } else {
      // The first start-of-frame marker holds height, then width.
      for (std::size_t i = 2; i + 8 < image.size(); ++i) {
        // After the two marker bytes come a two-byte length and one byte of precision, which puts
        // the height at i + 5 and the width at i + 7. The loop bound keeps i + 8 inside the image.
        // If no marker is found, both sizes stay 0 and the checks below fail.
        if (image[i] == 0xFF && image[i + 1] == 0xC0) {
          height = (image[i + 5] << 8) | image[i + 6];
          width = (image[i + 7] << 8) | image[i + 8];
          break;
        }
      }
    }
    EXPECT_EQ(width, c.width) << c.dpi;
    EXPECT_EQ(height, c.height) << c.dpi;
  }
}

TEST(PdfText, GivesEachPagesTextSeparatedByFormFeeds) {
  const auto pdf = test::textPdf({{{.text = "Alpha beta"}}, {{.text = "Gamma"}}});
  const auto text = test::asText(runConversion(JobKind::PdfToText, pdf, ConverterSettings{}));
  // Each page's text ends in a newline, and the form feed stands between pages, not after the last
  // one.
  EXPECT_EQ(text, "Alpha beta\n\fGamma\n");
}

TEST(EngineConversions, RefuseADamagedPdfWithASentence) {
  for (const auto kind : {JobKind::PdfToText, JobKind::PdfToPng, JobKind::PdfToJpg,
                          JobKind::PdfToExcel, JobKind::PdfToWord, JobKind::OcrPdf}) {
    try {
      runConversion(kind, test::damagedPdf(), ConverterSettings{});
      // Reached only when nothing was thrown. ADD_FAILURE does not leave the test, so the
      // remaining kinds are still tried.
      ADD_FAILURE() << jobKindName(kind) << " converted a damaged file";
    } catch (const ConversionError& error) {
      EXPECT_EQ(error.sentence(), "This file is damaged or is not a PDF.") << jobKindName(kind);
    }
  }
}

TEST(TableSheets, GroupsItemsIntoRowsAndColumnsByPosition) {
  // A table drawn item by item, out of order, plus a title spanning the top.
  const auto pdf = test::textPdf({{
      {.x = 72, .y = 60, .size = 14, .text = "Quarterly sales"},
      {.x = 300, .y = 100, .text = "Units"},
      {.x = 72, .y = 100, .text = "Region"},
      {.x = 72, .y = 120, .text = "North West"},
      {.x = 300, .y = 120, .text = "1,250"},
      {.x = 72, .y = 140, .text = "South"},
      {.x = 300, .y = 140, .text = "980"},
  }});
  // Rows come from y and the order within a row from x: "Units" is given before "Region" at y =
  // 100 and must still land second.
  const auto sheets = tableSheets(extractText(pdf));
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].name, "Page 1");
  // The title row holds a single cell: short rows are not padded to the width of the table.
  const std::vector<std::vector<std::string>> expected = {{"Quarterly sales"},
                                                          {"Region", "Units"},
                                                          {"North West", "1,250"},
                                                          {"South", "980"}};
  EXPECT_EQ(sheets[0].rows, expected);
}

TEST(TableSheets, WritesNumbersAsNumbersAndEscapesText) {
  // The four cells cover markup characters, a thousands comma that must vanish from the value, a
  // negative decimal, and text that merely begins with digits.
  const std::string xml = flatOds({{"Page 1", {{"a<b & c", "1,250", "-3.5", "12a"}}}});
  EXPECT_NE(xml.find("<text:p>a&lt;b &amp; c</text:p>"), std::string::npos);
  EXPECT_NE(xml.find("office:value=\"1250\""), std::string::npos);
  EXPECT_NE(xml.find("office:value=\"-3.5\""), std::string::npos);
  // "12a" is no number as a whole, so it must not get a numeric value of 12 or anything else.
  EXPECT_EQ(xml.find("office:value=\"12a\""), std::string::npos);
}

}  // namespace
}  // namespace pv::convert
