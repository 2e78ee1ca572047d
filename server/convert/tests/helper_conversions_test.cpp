// Conversions that run LibreOffice or OCRmyPDF for real: each case takes seconds to minutes.
#include <gtest/gtest.h>

#include <string>

#include "pv/convert/converters.h"
#include "pv/convert/office.h"
#include "pv/text.h"
#include "test_pdfs.h"

namespace pv::convert {
namespace {

// Ten minutes, 4 GiB of memory and 64 KiB of kept output. The size_t makes the shift 64 bits wide;
// 4 << 30 does not fit an int.
const ProcessLimits kLimits{std::chrono::minutes(10), std::size_t{4} << 30, 64 * 1024};

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// What LibreOffice reads back from one of our results, as plain text ("txt") or CSV.
std::string readBack(const Bytes& document, const char* extension, const char* as) {
  // The std::string on one side makes this compare characters; two const char* would compare
  // addresses. The same choice names the extension of the result.
  return test::asText(convertWithLibreOffice(document, extension, as, as == std::string("csv") ? "csv" : "txt",
                                             std::nullopt, kLimits, {}));
}

std::string pdfText(const Bytes& pdf) { return extractText(pdf).fullText; }

TEST(OfficeToPdf, ConvertsADocxMadeHereIntoAPdfHoldingItsWords) {
  // LibreOffice makes the docx itself from plain text, so no binary sample is needed. The part
  // after the colon names its export filter.
  const auto docx = convertWithLibreOffice(bytesOf("Quarterly harvest report\nPears and quinces\n"),
                                           "txt", "docx:MS Word 2007 XML", "docx", std::nullopt,
                                           kLimits, {});
  const auto pdf = officeToPdf(docx, "docx", ConverterSettings{});
  const auto text = pdfText(pdf);
  EXPECT_NE(text.find("Quarterly harvest report"), std::string::npos) << text;
  EXPECT_NE(text.find("Pears and quinces"), std::string::npos) << text;
}

TEST(OfficeToPdf, RefusesAFileThatIsNoOfficeDocumentWithASentence) {
  try {
    // The bytes begin like a PDF but are declared as docx, so the refusal has to come from the
    // office path, with its own sentence.
    officeToPdf(test::damagedPdf(), "docx", ConverterSettings{});
    ADD_FAILURE() << "converted a file that is no docx";
  } catch (const ConversionError& error) {
    EXPECT_EQ(error.sentence(),
              "We could not convert this file. Check that it opens in an office program, then try "
              "again.");
  }
  // An extension that is no office type ends in the same exception type; its sentence is not
  // checked here.
  EXPECT_THROW(officeToPdf(bytesOf("MZ"), "exe", ConverterSettings{}), ConversionError);
}

TEST(PdfToOffice, WordAndPowerpointResultsOpenInLibreOfficeWithTheWords) {
  const auto pdf = test::textPdf({{{.text = "Lighthouse keeper"}}, {{.text = "Second page"}}});
  const auto docx = runConversion(JobKind::PdfToWord, pdf, ConverterSettings{});
  // Turning the result back into a PDF shows two things at once: LibreOffice can open the file,
  // and the words are still text in it.
  EXPECT_NE(pdfText(officeToPdf(docx, "docx", ConverterSettings{})).find("Lighthouse keeper"),
            std::string::npos);
  const auto pptx = runConversion(JobKind::PdfToPowerpoint, pdf, ConverterSettings{});
  const auto slides = pdfText(officeToPdf(pptx, "pptx", ConverterSettings{}));
  EXPECT_NE(slides.find("Lighthouse keeper"), std::string::npos) << slides;
  // The second page is looked for as well, so a result that stops after the first slide fails.
  EXPECT_NE(slides.find("Second page"), std::string::npos) << slides;
}

TEST(PdfToExcel, TableOnThePageBecomesCellsOfTheWorkbook) {
  const auto pdf = test::textPdf({{
      {.x = 72, .y = 100, .text = "Region"},
      {.x = 300, .y = 100, .text = "Units"},
      {.x = 72, .y = 120, .text = "North"},
      {.x = 300, .y = 120, .text = "1250"},
  }});
  const auto xlsx = runConversion(JobKind::PdfToExcel, pdf, ConverterSettings{});
  const auto csv = readBack(xlsx, "xlsx", "csv");
  // The comparison is exact, so an extra row, an empty column or a number reformatted as 1,250
  // would fail.
  EXPECT_EQ(csv, "Region,Units\nNorth,1250\n");
}

TEST(OcrPdf, MakesAScannedPageSearchable) {
  // At 200 dpi, 28-point type is about 78 pixels high (28 / 72 × 200), which gives the recognition
  // clear letters.
  const auto scan = test::scannedPdf(
      test::textPdf({{{.x = 72, .y = 100, .size = 28, .text = "Searchable harbour"}}}), 200);
  // Without this check, text left over in the scan would let the last expectation pass with no
  // recognition done.
  ASSERT_EQ(pdfText(scan).find("harbour"), std::string::npos) << "the scan has no text yet";
  const auto ocr = runConversion(JobKind::OcrPdf, scan, ConverterSettings{});
  EXPECT_NE(pdfText(ocr).find("Searchable harbour"), std::string::npos) << pdfText(ocr);
}

}  // namespace
}  // namespace pv::convert
