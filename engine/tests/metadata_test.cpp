/*
 * Checks the reading, removing and writing of document information by passing small PDFs through
 * readMetadata, removeMetadata and writeMetadata. One builder supplies a file that holds each kind
 * of hidden content the reader reports, and the tests feed it in directly or after a change.
 * Results are mostly judged by reading them back with readMetadata. Where that can't show a
 * detail, such as a custom entry or the raw bytes of a string, the output is parsed with qpdf
 * instead.
 */
#include <gtest/gtest.h>
#include <qpdf/QPDFObjectHandle.hh>

#include "op_checks.h"
#include "pdf_fixtures.h"
#include "pv/metadata.h"

namespace pv {
namespace {

using test::kindOf;
using test::parse;
using test::pdfFromObjects;

// A document with information entries, XMP, an embedded file, JavaScript, an open action, and
// a page holding a file attachment and a link with an automatic action.
Bytes documentWithEverything(const std::string& info = "<< /Title (  Report  ) /Author (Ann) /Company (ACME) "
                                                       "/Producer (Maker) /CreationDate (D:20250301153000+01'00') "
                                                       "/ModDate (not a date) >>") {
  auto bytes = pdfFromObjects(
      {"<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R /OpenAction [3 0 R /Fit] "
       "/Names << /EmbeddedFiles << /Names [] >> /JavaScript << /Names [] >> >> >>",
       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Annots [6 0 R 7 0 R] /AA << >> >>",
       info, "<< /Type /Metadata /Subtype /XML /Length 0 >>\nstream\n\nendstream",
       "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 1 1] >>",
       "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /AA << /E << /S /JavaScript /JS (1) >> >> >>"});
  // pdfFromObjects makes 1 the catalog; the information dictionary is object 4.
  std::string text(bytes.begin(), bytes.end());
  // The trailer comes after the cross-reference table, so making it longer moves no object and
  // leaves the offsets and startxref correct. The 11 is the length of "/Root 1 0 R". Without the
  // added /Info, object 4 would sit in the file without being the information dictionary.
  text.replace(text.find("/Root 1 0 R"), 11, "/Root 1 0 R /Info 4 0 R");
  return Bytes(text.begin(), text.end());
}

TEST(Metadata, ReadsTrimmedTextsUtcDatesAndWhatIsHidden) {
  const auto info = readMetadata(documentWithEverything());
  EXPECT_EQ(info.title, "Report");
  EXPECT_EQ(info.author, "Ann");
  EXPECT_EQ(info.subject, std::nullopt);
  EXPECT_EQ(info.producer, "Maker");
  EXPECT_EQ(info.created, "2025-03-01T14:30:00Z");
  EXPECT_EQ(info.modified, std::nullopt) << "not a PDF date counts as absent";
  EXPECT_TRUE(info.hasXmp);
  EXPECT_TRUE(info.hasAttachments);
  EXPECT_TRUE(info.hasJavaScript);
  EXPECT_TRUE(info.hasAutoActions);
  // A title that is a number instead of a string fails the whole read, unlike the malformed
  // ModDate above, which merely counts as absent.
  EXPECT_EQ(kindOf([] { readMetadata(documentWithEverything("<< /Title 42 >>")); }), Error::Kind::Parse);
  EXPECT_EQ(kindOf([] { readMetadata(test::makePdf({.pages = {{"x"}}, .ownerPassword = "o"})); }),
            Error::Kind::Encrypted);
}

TEST(Metadata, PdfDatesBecomeUtcTimes) {
  // The offset is taken off to reach UTC: 00:30 at +01'00' falls back to 23:30 on the last day of
  // 2024, and 14:30 at -05'30 becomes 20:00. Missing parts take their lowest value, and neither
  // the D: prefix nor the closing apostrophe is required. Month 13 gives no date.
  const std::pair<const char*, const char*> cases[] = {
      {"D:20250301143000Z", "2025-03-01T14:30:00Z"},
      {"D:20250301", "2025-03-01T00:00:00Z"},
      {"D:2025", "2025-01-01T00:00:00Z"},
      {"D:20250101003000+01'00'", "2024-12-31T23:30:00Z"},
      {"20250301143000-05'30", "2025-03-01T20:00:00Z"},
      {"D:20251301", nullptr},
      {"yesterday", nullptr},
  };
  for (const auto& [date, utc] : cases) {
    SCOPED_TRACE(date);
    const auto parsed = parsePdfDate(date);
    // A null pointer can't be compared as text, so the inputs without a date need their own
    // branch.
    if (utc == nullptr) {
      EXPECT_EQ(parsed, std::nullopt);
    } else {
      EXPECT_EQ(parsed, utc);
    }
  }
}

TEST(Metadata, RemovalKeepsOtherEntriesAndDeepCleanTakesTheHiddenContent) {
  const auto source = documentWithEverything();
  {
    const auto info = readMetadata(removeMetadata(source, false));
    EXPECT_EQ(info.title, std::nullopt);
    EXPECT_EQ(info.producer, std::nullopt) << "removal deletes Producer too, and stamps none";
    EXPECT_FALSE(info.hasXmp);
    EXPECT_TRUE(info.hasAttachments);
    auto pdf = parse(removeMetadata(source, false));
    EXPECT_EQ(pdf->getTrailer().getKey("/Info").getKey("/Company").getUTF8Value(), "ACME");
  }
  const auto cleaned = removeMetadata(source, true);
  const auto info = readMetadata(cleaned);
  EXPECT_FALSE(info.hasAttachments || info.hasJavaScript || info.hasAutoActions);
  auto pdf = parse(cleaned);
  auto annots = QPDFObjectHandle(pdf->getAllPages()[0]).getKey("/Annots");
  ASSERT_EQ(annots.getArrayNItems(), 1) << "the link stays, the attachment goes";
  EXPECT_FALSE(annots.getArrayItem(0).hasKey("/AA"));
  test::expectSound(cleaned);
}

TEST(Metadata, WritingSetsTheFormAsUtf16AndTouchesNothingElse) {
  const auto written = writeMetadata(documentWithEverything(), {"  Über  ", "", "Subject", "a, , b ,c"},
                                     "D:20261215101500Z");
  const auto info = readMetadata(written);
  EXPECT_EQ(info.title, "Über");
  EXPECT_EQ(info.author, std::nullopt) << "an empty field deletes its entry";
  // The commas and the blank item between them disappear, and the remaining words are joined by
  // single spaces.
  EXPECT_EQ(info.keywords, "a b c");
  EXPECT_EQ(info.producer, "Maker") << "Producer is left as it is";
  EXPECT_EQ(info.modified, "2026-12-15T10:15:00Z");
  EXPECT_FALSE(info.hasXmp);
  auto pdf = parse(written);
  // getStringValue returns the raw bytes, where getUTF8Value would decode them and hide the
  // encoding. FE FF is the byte order mark that opens a UTF-16 string in a PDF.
  EXPECT_EQ(pdf->getTrailer().getKey("/Info").getKey("/Title").getStringValue().substr(0, 2), "\xFE\xFF");

  // A document without an information dictionary gains one holding ModDate alone.
  auto bare = parse(writeMetadata(test::makePdf(1), {}, "D:20261215101500Z"));
  auto keys = bare->getTrailer().getKey("/Info").getKeys();
  EXPECT_EQ(keys, (std::set<std::string>{"/ModDate"}));
}

}  // namespace
}  // namespace pv
