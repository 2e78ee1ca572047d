/*
 * Runs the watermark, page number, Bates and stamp functions on small PDFs and checks what they
 * add to the pages. Results are parsed again with qpdf, and the last content stream of a page is
 * taken apart with regular expressions into text, colour, size and matrix. These are compared with
 * positions worked out from Helvetica glyph widths in thousandths of the font size. A second view
 * goes through text extraction, which shows where a mark lands once page boxes and rotation have
 * been applied. The remaining tests cover resources, layout limits, encodings, encrypted or
 * damaged input and locale.
 */
#include <gtest/gtest.h>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <cmath>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "decimal_comma_locale.h"
#include "op_checks.h"
#include "pdf_fixtures.h"
#include "pv/error.h"
#include "pv/marking.h"
#include "pv/text.h"
#include "pv/version.h"

namespace pv {
namespace {

using test::expectSound;
using test::kindOf;
using test::makePdf;
using test::parse;
using test::streamText;

// Both sine and cosine of the watermark's angle, so it serves for all four turning entries of the
// matrix and for the offset from the centre.
constexpr double kCos45 = 0.70710678118654752440;

// One text mark as the page's mark stream shows it: its own q … Q holding an optional opacity
// state, then a text object with fill colour, font and size, text matrix and the text.
struct Shown {
  std::string opacity;  // ExtGState name, empty when none
  std::string fill;
  std::string font;
  double size = 0;
  // The six numbers given to Tm; the last two are the point where the baseline starts, in the page
  // as shown.
  std::vector<double> matrix;
  std::string text;
};

// Reads up to the first thing that is not a number, so a malformed list comes back short and fails
// the size or equality check of the caller.
std::vector<double> numbers(const std::string& text) {
  std::vector<double> values;
  std::istringstream in(text);
  for (double v; in >> v;) values.push_back(v);
  return values;
}

// Finds text objects written in exactly this order of operators; anything else in the stream, such
// as the stamp's box, is passed over. A change in how marks are written therefore shows up as
// missing marks, not as wrong values. The text group accepts a backslash with any character after
// it, so an escaped parenthesis does not end the string early.
std::vector<Shown> shownText(const std::string& content) {
  static const std::regex textObject(
      R"(q\s+(?:/(\S+) gs\s+)?BT\s+([\d. ]+?) rg\s+/(\S+) ([\d.]+) Tf\s+([-\d. ]+?) Tm\s+\(((?:\\.|[^\\)])*)\) Tj\s+ET\s+Q)");
  std::vector<Shown> shown;
  for (auto it = std::sregex_iterator(content.begin(), content.end(), textObject);
       it != std::sregex_iterator(); ++it) {
    const auto& m = *it;
    std::string text;
    const std::string escaped = m[6].str();
    for (std::size_t i = 0; i < escaped.size(); ++i) {
      if (escaped[i] == '\\' && i + 1 < escaped.size()) ++i;
      text += escaped[i];
    }
    shown.push_back(
        {m[1].str(), m[2].str(), m[3].str(), std::stod(m[4].str()), numbers(m[5].str()), text});
  }
  return shown;
}

QPDFObjectHandle pageOf(QPDF& pdf, int index) {
  return pdf.getAllPages().at(static_cast<std::size_t>(index));
}

// The marks of a page: its last content stream.
std::string markStream(QPDF& pdf, int index) {
  // Relies on /Contents being an array with the marks at its end, the shape that the first test
  // below checks.
  auto contents = pageOf(pdf, index).getKey("/Contents");
  return streamText(contents.getArrayItem(contents.getArrayNItems() - 1));
}

std::vector<Shown> marksOn(QPDF& pdf, int index) { return shownText(markStream(pdf, index)); }

// The category comes with its slash and the name without one, because the regular expression
// captures names without it.
QPDFObjectHandle resource(QPDF& pdf, int index, const char* category, const std::string& name) {
  return pageOf(pdf, index).getKey("/Resources").getKey(category).getKey("/" + name);
}

// The size check ends only this helper, which keeps the loop inside both vectors; the calling test
// carries on after a failure.
void expectMatrix(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << "entry " << i;
}

std::string pageText(const Bytes& pdf, int index) {
  return extractText(pdf).pages.at(static_cast<std::size_t>(index)).text;
}

// /Length counts the data alone; the line break before endstream is not part of it.
std::string stream(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// The second page is 200 × 300 with a quarter turn, so the viewer shows it 300 × 200 and marks
// must be laid out for that size.
const test::DocumentSpec kLetterAndTurned{.pages = {{"first", 612, 792}, {"second", 200, 300, 90}}};

// One empty page with the given box entries (e.g. "/MediaBox [0 0 200 300] /Rotate 90").
Bytes pageWithBoxes(const std::string& boxes) {
  // Objects are numbered by their place in the list, starting at 1, so references such as 3 0 R
  // depend on the order here. Adding an object in the middle means renumbering them.
  return test::pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                               "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                               "<< /Type /Page /Parent 2 0 R " + boxes + " /Contents 4 0 R >>",
                               stream("")});
}

// ---- How marks go into pages ------------------------------------------------------------------

TEST(Marking, OldContentIsWrappedInSaveRestoreAndMarksFollowInAStreamOfTheirOwn) {
  // Old content may change the matrix or colours and never restore them. Between q and Q such
  // changes end before the marks are drawn, and so the marks land where they were computed. All
  // four functions must produce the same structure.
  const auto source = makePdf(kLetterAndTurned);
  struct Case {
    const char* name;
    Bytes result;
  };
  const Case cases[] = {
      {"watermark", addWatermark(source, "CONFIDENTIAL")},
      {"page numbers", addPageNumbers(source)},
      {"bates", addBatesNumbers(source, {.prefix = "ABC"}).bytes},
      {"stamp", addStamp(source, "draft")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pdf = parse(c.result);
    const std::vector<std::string> markers = {"first", "second"};
    for (int i = 0; i < 2; ++i) {
      auto contents = pageOf(*pdf, i).getKey("/Contents");
      ASSERT_TRUE(contents.isArray());
      // The four entries are q, the old content, Q and the marks. The count is asserted first
      // because the checks below read the entries by index.
      ASSERT_EQ(contents.getArrayNItems(), 4);
      EXPECT_EQ(std::regex_replace(streamText(contents.getArrayItem(0)), std::regex(R"(\s)"), ""),
                "q");
      EXPECT_NE(streamText(contents.getArrayItem(1))
                    .find("(" + markers[static_cast<std::size_t>(i)] + ") Tj"),
                std::string::npos);
      EXPECT_EQ(std::regex_replace(streamText(contents.getArrayItem(2)), std::regex(R"(\s)"), ""),
                "Q");
      const auto marks = markStream(*pdf, i);
      EXPECT_FALSE(marksOn(*pdf, i).empty()) << marks;
      // The mark stream has to begin with q and end with Q, apart from line breaks, so that it
      // leaves no state behind for whatever is appended after it.
      EXPECT_EQ(marks.find("q"), 0u) << marks;
      EXPECT_EQ(marks.rfind("Q"), marks.find_last_not_of("\n")) << marks;
    }
    // The original text is still there beside the marks.
    EXPECT_NE(pageText(c.result, 0).find("first"), std::string::npos);
    expectSound(c.result);
  }
}

// The operands "1 0 0" and their operator "rg" are in different streams, which is legal, as the
// streams of a page are read as one. Swapping them or putting a mark between them would break the
// colour operator.
TEST(Marking, AnOldContentArrayKeepsItsStreamsInOrderAndDropsWhatIsNotAStream) {
  // Object 6, a dictionary, has no business in /Contents.
  const auto source = test::pdfFromObjects(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents [4 0 R 6 0 R 5 0 R] >>",
       stream("1 0 0"), stream("rg 5 w"), "<< /Foo 1 >>"});
  const auto result = addPageNumbers(source);
  auto pdf = parse(result);
  auto contents = pageOf(*pdf, 0).getKey("/Contents");
  // q, the two real streams, Q and the marks make five entries; a sixth would mean that the
  // dictionary had been kept.
  ASSERT_EQ(contents.getArrayNItems(), 5);
  EXPECT_EQ(streamText(contents.getArrayItem(1)), "1 0 0");
  EXPECT_EQ(streamText(contents.getArrayItem(2)), "rg 5 w");
  EXPECT_EQ(marksOn(*pdf, 0).at(0).text, "1 / 1");
  expectSound(result);
}

// Collects the object id of the mark font on each of three pages and expects a single one. A font
// object per page would still look right on screen but would make the file grow with its page
// count.
TEST(Marking, EachDocumentHasOneFontObjectPerFontSharedByAllPages) {
  const auto source = makePdf(3);  // the fixture draws its markers with a Helvetica of its own
  struct Case {
    const char* name;
    Bytes result;
    const char* baseFont;
  };
  const Case cases[] = {
      {"watermark", addWatermark(source, "DRAFT"), "/Helvetica"},
      {"page numbers", addPageNumbers(source), "/Helvetica"},
      {"bates", addBatesNumbers(source, {}).bytes, "/Helvetica"},
      {"stamp", addStamp(source, "x"), "/Helvetica-Bold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pdf = parse(c.result);
    std::set<QPDFObjGen> used;
    for (int i = 0; i < 3; ++i) {
      const auto marks = marksOn(*pdf, i);
      ASSERT_FALSE(marks.empty());
      auto font = resource(*pdf, i, "/Font", marks[0].font);
      ASSERT_TRUE(font.isIndirect());
      used.insert(font.getObjGen());
      EXPECT_EQ(font.getKey("/Subtype").getName(), "/Type1");
      EXPECT_EQ(font.getKey("/BaseFont").getName(), c.baseFont);
      EXPECT_EQ(font.getKey("/Encoding").getName(), "/WinAnsiEncoding");
      // The page's own font stays beside ours.
      EXPECT_TRUE(resource(*pdf, i, "/Font", "F1").isDictionary());
    }
    EXPECT_EQ(used.size(), 1u);
    int fonts = 0;
    for (auto& object : pdf->getAllObjects()) {
      // The comparison adds 0 or 1, so the sum is the number of font dictionaries in the whole
      // file, including any that no page refers to.
      fonts += object.isDictionary() && object.getKey("/Type").isNameAndEquals("/Font");
    }
    EXPECT_EQ(fonts, 2) << "the fixture's font and ours";
  }
}

// Adding a font must not take a name that the page already uses, nor hide resources that a page
// inherits. Either mistake would change how the old text is drawn, so the test checks both the
// dictionaries and the extracted text.
TEST(Marking, SharedInheritedAndClashingResourcesKeepWhatTheyHad) {
  // Pages 1 and 2 share resource object 6, which already names a font /PvHelv; page 3 inherits
  // its resources from the page tree.
  const auto source = test::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3"
      " /Resources << /Font << /F9 7 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources 6 0 R /Contents 8 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources 6 0 R /Contents 8 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 9 0 R >>",
      "<< /Font << /PvHelv 7 0 R >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
      stream("BT /PvHelv 12 Tf 20 250 Td (old) Tj ET"),
      stream("BT /F9 12 Tf 20 250 Td (inh) Tj ET"),
  });
  const auto result = addPageNumbers(source);
  auto pdf = parse(result);
  // Two pages that shared one resource object must still share one afterwards, not get a copy
  // each.
  EXPECT_EQ(pageOf(*pdf, 0).getKey("/Resources").getObjGen(),
            pageOf(*pdf, 1).getKey("/Resources").getObjGen());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto marks = marksOn(*pdf, i);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(resource(*pdf, i, "/Font", marks[0].font).getKey("/BaseFont").getName(),
              "/Helvetica");
  }
  // /PvHelv already stands for Courier here, so the mark font takes the next free name, with 1
  // appended. Had the entry been replaced, the text "old" would be drawn in Helvetica.
  EXPECT_EQ(marksOn(*pdf, 0)[0].font, "PvHelv1");
  EXPECT_EQ(resource(*pdf, 0, "/Font", "PvHelv").getKey("/BaseFont").getName(), "/Courier");
  EXPECT_EQ(resource(*pdf, 2, "/Font", "F9").getKey("/BaseFont").getName(), "/Courier");
  const auto text = extractText(result);
  EXPECT_NE(text.pages[0].text.find("old"), std::string::npos);
  EXPECT_NE(text.pages[2].text.find("inh"), std::string::npos);
  EXPECT_NE(text.pages[2].text.find("3 / 3"), std::string::npos);
  expectSound(result);
}

// The page tree holds the dictionary directly, with no object number to share. The result must
// turn it into one indirect object that all three pages refer to, which the set of object ids
// proves by ending with one member.
TEST(Marking, ResourcesInheritedDirectlyFromThePageTreeStayOneDictionary) {
  // inherited-direct-resources: every page takes one direct /Resources from the page tree. A copy
  // per page repeated its whole content in every page of the result; a 370 KB file of 3000 pages
  // took 7 GB to mark.
  std::string states;
  for (int i = 0; i < 200; ++i) states += "/G" + std::to_string(i) + " << /ca 0.5 >> ";
  const auto source = test::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R] /Count 3 /MediaBox [0 0 300 300]"
      " /Resources << /Font << /F1 3 0 R >> /ExtGState << " + states + ">> >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
      "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>",
      "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>",
      "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>",
      stream("BT /F1 12 Tf 20 250 Td (inherited) Tj ET"),
  });
  const auto result = addWatermark(source, "W");
  auto pdf = parse(result);
  std::set<QPDFObjGen> resources;
  for (int i = 0; i < 3; ++i) {
    auto own = pageOf(*pdf, i).getKey("/Resources");
    ASSERT_TRUE(own.isIndirect()) << "page " << i;
    resources.insert(own.getObjGen());
    // 200 inherited states and one for the watermark. Adding the state again for each page would
    // make 203 in the shared dictionary.
    EXPECT_EQ(own.getKey("/ExtGState").getKeys().size(), 201u) << "theirs and ours";
    EXPECT_NE(pageText(result, i).find("inherited"), std::string::npos);
  }
  EXPECT_EQ(resources.size(), 1u);
  expectSound(result);
}

// ---- Where marks land on the page as the viewer shows it ---------------------------------------

// A mark as the renderer's text extraction sees it: where its first character starts, in points
// from the top left of the page as shown, and the direction of its baseline (radians, y up).
struct SeenMark {
  // The position is in points whatever width the text was extracted at, so it compares directly
  // with layout values once y is flipped.
  double x, yFromTop, angle;
};

constexpr int kSeenWidth = 800;

// Extraction runs at a fixed width, so its values are divided by the ratio of that width to the
// page's: on a page shown 300 wide the scale is 800 / 300 = 2.67. The first span containing the
// text is used, and its top plus its font size is taken as the baseline. When no span matches, the
// failure is recorded and zeros are returned, so the caller's comparisons still run.
SeenMark seen(const Bytes& pdf, const std::string& text, double shownWidth) {
  const auto page = extractText(pdf, kSeenWidth).pages.at(0);
  const double scale = kSeenWidth / shownWidth;
  for (const auto& span : page.spans) {
    if (span.str.find(text) == std::string::npos) continue;
    return {span.left / scale, (span.top + span.fontSize) / scale, span.angle};
  }
  ADD_FAILURE() << "'" << text << "' is not on the page as shown: " << page.text;
  return {};
}

// Crosses six box layouts with five rotations, since an error in the origin shows only with an
// offset box and an error in the turn only with a rotated page. The visible box is the crop box
// cut to the media box: [-50 100 150 400] within [0 0 200 300] leaves 150 × 200. Corners given in
// reverse order describe the same box.
TEST(Marking, MarksSitOnTheVisibleBoxUprightAsTheViewerShowsIt) {
  struct Box {
    const char* name;
    std::string entries;
    double w, h;  // of the visible box, unrotated
  };
  const Box boxes[] = {
      {"MediaBox at the origin", "/MediaBox [0 0 200 300]", 200, 300},
      {"MediaBox away from the origin", "/MediaBox [100 200 300 500]", 200, 300},
      {"MediaBox below and left of the origin", "/MediaBox [-300 -400 -100 -100]", 200, 300},
      {"CropBox inside the MediaBox", "/MediaBox [0 0 400 500] /CropBox [50 60 250 360]", 200,
       300},
      {"CropBox in reverse corner order", "/MediaBox [0 0 400 500] /CropBox [250 360 50 60]",
       200, 300},
      {"CropBox reaching past the MediaBox", "/MediaBox [0 0 200 300] /CropBox [-50 100 150 400]",
       150, 200},
  };
  const int rotations[] = {0, 90, 180, 270, -90};
  for (const auto& box : boxes) {
    for (const int rotate : rotations) {
      SCOPED_TRACE(std::string(box.name) + ", /Rotate " + std::to_string(rotate));
      const auto source = pageWithBoxes(box.entries + " /Rotate " + std::to_string(rotate));
      // The remainder of −90 is −90 and not 0, so negative quarter turns swap width and height as
      // well.
      const bool turned = rotate % 180 != 0;
      const double w = turned ? box.h : box.w;  // as shown
      const double h = turned ? box.w : box.h;
      // Layout values count y upwards from the foot and extraction counts down from the top, hence
      // h − y. The tolerance of 0.3 points covers the coarser values that come from extraction.
      auto expectAt = [&](const Bytes& result, const std::string& text, double x, double y,
                          double angle) {
        const auto mark = seen(result, text, w);
        EXPECT_NEAR(mark.x, x, 0.3) << text;
        EXPECT_NEAR(mark.yFromTop, h - y, 0.3) << text;
        EXPECT_NEAR(mark.angle, angle, 1e-3) << text;
      };

      // Page numbers: centred, baseline 18 above the foot.
      const double numberWidth = 1946 * 10.0 / 1000;  // "1 / 1"
      // The width is 556 + 278 + 278 + 278 + 556 = 1946 units, or 19.46 points at size 10. On a
      // page shown 200 wide the label starts at 100 − 9.73 = 90.27.
      expectAt(addPageNumbers(source), "1 / 1", w / 2 - numberWidth / 2, 18, 0);

      // Bates: ends a margin from the right, baseline a margin above the foot.
      const double size = std::max(9.0, std::floor(std::min(w, h) * 0.02 + 0.5));
      // The size is 2% of the shorter side, rounded, but at least 9. These small pages all get 9,
      // which makes the margin 12.6; on a width of 200 the label starts at 200 − 12.6 − 30.02 =
      // 157.38.
      const double margin = size * 1.4;
      const double batesWidth = 6 * 556 * size / 1000;  // "000001"
      expectAt(addBatesNumbers(source, {}).bytes, "000001", w - margin - batesWidth, margin, 0);

      // Stamp: its first line in the box at the top right.
      const auto stamp = layoutStamp("CONFIDENTIAL", w, h);
      // The source is stamped with an empty text, which stands for CONFIDENTIAL. On the narrow
      // pages that word may wrap, so the first line of the computed layout is searched for and not
      // the whole word.
      const std::string firstLine = stamp.lines.at(0);
      expectAt(addStamp(source, ""), firstLine, stamp.x + stamp.padX,
               stamp.y + stamp.boxH - stamp.padY - stamp.size + 0.2 * stamp.size, 0);

      // Watermark: up the page's diagonal at 45°, the middle of its baseline at the centre.
      const auto result = addWatermark(source, "MMM");
      // An M is 833 units wide. The baseline starts half the drawn length before the centre, to
      // the left and below. Adding that half back in x and taking it off the distance from the top
      // must give the centre of the page.
      const double drawn = 3 * 833.0 * fitWatermarkSize("MMM", w, h) / 1000;
      const auto mark = seen(result, "MMM", w);
      EXPECT_NEAR(mark.x + drawn / 2 * kCos45, w / 2, 0.3);
      EXPECT_NEAR(mark.yFromTop - drawn / 2 * kCos45, h / 2, 0.3);
      EXPECT_NEAR(mark.angle, std::atan(1.0), 1e-3);
      expectSound(result);
    }
  }
}

// ---- Watermark ----------------------------------------------------------------------------------

TEST(Watermark, SizeIsTheLargestWholeSizeThatFitsTheDiagonal) {
  // A size fits when the text is no wider than 0.9 of the page's diagonal, within the limits 48
  // and 10. On a Letter page CONFIDENTIAL is only 352 wide at 48 against 900.8 allowed, so the
  // upper limit decides. The 96 letters W take 906.2 even at 10, just over the same 900.8, and the
  // lower limit holds.
  struct Case {
    std::string text;
    double w, h;
    int size;
  };
  const Case cases[] = {
      {"CONFIDENTIAL", 612, 792, 48},
      // 7334 units: 45 pt is 330.0 wide and 44 pt 322.7, against 0.9 × 360.6 = 324.5.
      {"CONFIDENTIAL", 200, 300, 44},
      {"CONFIDENTIAL", 300, 200, 44},
      {"", 100, 100, 48},
      // Too long even at 10 pt: drawn at 10 anyway.
      {std::string(96, 'W'), 612, 792, 10},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fitWatermarkSize(c.text, c.w, c.h), c.size) << c.text << " on " << c.w << "x" << c.h;
  }
}

// Compares the written matrix with the layout for the page as shown. The turn of the second page
// is not part of the text matrix, so both pages expect the same four leading entries and differ
// only in size and starting point.
TEST(Watermark, RunsAt45DegreesThroughTheCentreOfThePageAsShown) {
  test::DocumentSpec spec = kLetterAndTurned;
  const auto result = addWatermark(makePdf(spec), "CONFIDENTIAL");
  auto pdf = parse(result);
  struct Case {
    int page;
    double w, h, size, units;
  };
  // Page 2 is a 200 × 300 MediaBox with /Rotate 90: the mark is laid out on the 300 × 200 page
  // the viewer shows (where it lands is MarksSitOnTheVisibleBoxUprightAsTheViewerShowsIt's).
  const Case cases[] = {{0, 612, 792, 48, 7334}, {1, 300, 200, 44, 7334}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const auto marks = marksOn(*pdf, c.page);
    ASSERT_EQ(marks.size(), 1u);
    const auto& mark = marks[0];
    EXPECT_EQ(mark.text, "CONFIDENTIAL");
    EXPECT_EQ(mark.size, c.size);
    EXPECT_EQ(numbers(mark.fill), (std::vector<double>{0.6, 0.6, 0.6}));
    // On the first page the half length is 7334 × 48 / 1000 / 2 = 176.02. Times the cosine that is
    // 124.46, so the text starts at (306 − 124.46, 396 − 124.46) = (181.54, 271.54).
    const double half = c.units * c.size / 1000 / 2;
    expectMatrix(mark.matrix, {kCos45, kCos45, -kCos45, kCos45, c.w / 2 - half * kCos45,
                               c.h / 2 - half * kCos45});
    auto state = resource(*pdf, c.page, "/ExtGState", mark.opacity);
    ASSERT_TRUE(state.isDictionary()) << "opacity through an ExtGState";
    EXPECT_DOUBLE_EQ(state.getKey("/ca").getNumericValue(), 0.35);
    EXPECT_FALSE(state.hasKey("/CA")) << "a watermark only fills";
  }
  EXPECT_NE(pageText(result, 0).find("CONFIDENTIAL"), std::string::npos);
  expectSound(result);
}

// The kerned width, 1556 − 50 = 1506 units, decides where the text starts, although it is then
// shown with a plain Tj that applies no kerning. Using the unkerned width would move the start and
// fail here.
TEST(Watermark, WidthCountsKerningPairsButTheTextIsShownUnkerned) {
  // "A T": 667 + 278 + 611, and the pair space-T kerns by −50.
  auto pdf = parse(addWatermark(makePdf({.pages = {{"x", 612, 792}}}), "A T"));
  const auto mark = marksOn(*pdf, 0).at(0);
  EXPECT_EQ(mark.text, "A T");
  const double half = 1506 * 48.0 / 1000 / 2;
  EXPECT_NEAR(mark.matrix[4], 306 - half * kCos45, 1e-4);
  EXPECT_EQ(markStream(*pdf, 0).find("TJ"), std::string::npos);
}

// Parentheses and the backslash have a meaning inside a PDF string and must be escaped when
// written. An empty watermark is an argument error, unlike an empty stamp, which falls back to a
// default word.
TEST(Watermark, TextIsDrawnAsTypedAndAnEmptyOneIsRefused) {
  auto pdf = parse(addWatermark(makePdf(1), "Draft (v2) \\ final"));
  EXPECT_EQ(marksOn(*pdf, 0).at(0).text, "Draft (v2) \\ final");
  EXPECT_EQ(kindOf([] { addWatermark(makePdf(1), ""); }), Error::Kind::InvalidArgument);
}

// ---- Page numbers -------------------------------------------------------------------------------

TEST(PageNumbers, EveryPageGetsIOfNCentredAtTheFoot) {
  // The three pages differ in width and rotation, so centring on the raw media box would put the
  // second label at the wrong place.
  test::DocumentSpec spec{.pages = {{"a", 612, 792}, {"b", 200, 300, 90}, {"c", 300, 200}}};
  const auto result = addPageNumbers(makePdf(spec));
  auto pdf = parse(result);
  // Each label is four 556-unit digits' worth: "1 / 3" = 556 + 278 + 278 + 278 + 556 units.
  const double tw = 1946 * 10.0 / 1000;
  // Page 2 is 200 wide but turned a quarter: the viewer shows it 300 wide.
  const std::vector<double> widths = {612, 300, 300};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto marks = marksOn(*pdf, i);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].text, std::to_string(i + 1) + " / 3");
    EXPECT_EQ(marks[0].size, 10);
    EXPECT_EQ(marks[0].opacity, "");
    EXPECT_EQ(numbers(marks[0].fill), (std::vector<double>{0.3, 0.3, 0.3}));
    // Half the label is 9.73, so it starts at 296.27 on the first page and at 140.27 on the other
    // two. The baseline stays 18 above the foot as shown, whatever the page size.
    expectMatrix(marks[0].matrix,
                 {1, 0, 0, 1, widths[static_cast<std::size_t>(i)] / 2 - tw / 2, 18});
  }
  EXPECT_NE(pageText(result, 1).find("2 / 3"), std::string::npos);
  expectSound(result);

  auto one = parse(addPageNumbers(makePdf(1)));
  EXPECT_EQ(marksOn(*one, 0).at(0).text, "1 / 1");
}

// ---- Bates numbers ------------------------------------------------------------------------------

TEST(Bates, LabelsArePaddedButNeverCut) {
  // The digit count is held between 1 and 12 and is a minimum: 123456789 with 4 digits is written
  // in full, for cutting it would produce duplicate labels. A negative number is written as zero.
  // Spaces in the prefix are kept here, whereas the function that marks whole documents trims them
  // first.
  struct Case {
    const char* prefix;
    long long number;
    int digits;
    const char* label;
  };
  const Case cases[] = {
      {"ABC", 1, 6, "ABC000001"},  {"ABC", 12, 6, "ABC000012"},
      {"", 10, 1, "10"},           {"X-", 0, 6, "X-000000"},
      {"", -5, 3, "000"},          {"P", 123456789, 4, "P123456789"},
      {"", 7, 12, "000000000007"}, {"", 7, 0, "7"},
      {"", 7, 40, "000000000007"}, {" A ", 3, 2, " A 03"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(batesLabel(c.prefix, c.number, c.digits), c.label)
        << "'" << c.prefix << "' " << c.number << " " << c.digits;
  }
}

// The run starts at 1 and covers twelve pages, so the next free number is 13. Passing that value
// as the start of another document continues the series without a gap or a repeat. The prefix is
// given with spaces around it and must be trimmed before it is printed and measured.
TEST(Bates, NumbersRunFromStartAtTheBottomRightAndNextContinues) {
  const auto twelve = makePdf(12);  // 200 × 300 pages
  const auto run = addBatesNumbers(twelve, {.prefix = " ABC ", .digits = 6, .start = 1});
  EXPECT_EQ(run.next, 13);
  auto pdf = parse(run.bytes);
  // 200 × 300: size max(9, round(4)) = 9, margin 12.6; "ABC000001" is 667 + 667 + 722 + 6 × 556.
  const double tw = 5392 * 9.0 / 1000;
  // The label is 48.53 wide at size 9, so each page has it starting at 200 − 12.6 − 48.53 =
  // 138.87. The width stays the same along the run because padding keeps six digits.
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    const auto marks = marksOn(*pdf, i);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].text, batesLabel("ABC", i + 1, 6));
    EXPECT_EQ(marks[0].size, 9);
    EXPECT_EQ(numbers(marks[0].fill), (std::vector<double>{0.25, 0.25, 0.25}));
    expectMatrix(marks[0].matrix, {1, 0, 0, 1, 200 - 12.6 - tw, 12.6});
  }
  EXPECT_EQ(marksOn(*pdf, 11)[0].text, "ABC000012");
  expectSound(run.bytes);

  // A US Letter page: size 12, margin 16.8. The run continues from the last one's `next`.
  const auto letter = addBatesNumbers(makePdf({.pages = {{"x", 612, 792}}}),
                                      {.prefix = "ABC", .start = static_cast<double>(run.next)});
  EXPECT_EQ(letter.next, 14);
  auto page = parse(letter.bytes);
  const auto mark = marksOn(*page, 0).at(0);
  EXPECT_EQ(mark.text, "ABC000013");
  EXPECT_EQ(mark.size, 12);
  // At size 12 the label is 64.70 wide and starts at 612 − 16.8 − 64.70 = 530.50. No digit count
  // was passed, and the label above still has six.
  expectMatrix(mark.matrix, {1, 0, 0, 1, 612 - 16.8 - 5392 * 12.0 / 1000, 16.8});
  EXPECT_NE(pageText(letter.bytes, 0).find("ABC000013"), std::string::npos);
}

// Options arrive as floating-point numbers and are floored before they are clamped: 3.9 digits
// from 2.7 gives three digits from 2, so ten pages run from 002 to 011 and the next number is 12.
// A start of −7 becomes 0 before counting, not page by page, otherwise the first pages would all
// read 00.
TEST(Bates, OptionsAreFlooredAndClamped) {
  const auto ten = makePdf(10);
  struct Case {
    const char* name;
    BatesOptions options;
    const char* first;
    const char* last;
    long long next;
  };
  const Case cases[] = {
      {"one digit writes 10 in full", {.digits = 1, .start = 1}, "1", "10", 11},
      {"start 0", {.digits = 6, .start = 0}, "000000", "000009", 10},
      {"fractions are floored", {.digits = 3.9, .start = 2.7}, "002", "011", 12},
      {"digits below 1", {.digits = 0, .start = 5}, "5", "14", 15},
      {"digits above 12", {.digits = 40, .start = 1}, "000000000001", "000000000010", 11},
      {"negative start", {.digits = 2, .start = -7}, "00", "09", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = addBatesNumbers(ten, c.options);
    EXPECT_EQ(run.next, c.next);
    auto pdf = parse(run.bytes);
    EXPECT_EQ(marksOn(*pdf, 0).at(0).text, c.first);
    EXPECT_EQ(marksOn(*pdf, 9).at(0).text, c.last);
  }
  // Not-a-number has no floor to clamp, and 1e300 is far beyond an integer counter, so both are
  // refused before a page is marked.
  EXPECT_EQ(kindOf([&] { addBatesNumbers(ten, {.digits = std::nan("")}); }),
            Error::Kind::InvalidArgument);
  EXPECT_EQ(kindOf([&] { addBatesNumbers(ten, {.start = 1e300}); }), Error::Kind::InvalidArgument);
}

// ---- Stamp --------------------------------------------------------------------------------------

TEST(Stamp, WrapBreaksAtSpacesThenBetweenCharacters) {
  // Helvetica-Bold "I" and the space are 278 units each and do not kern: 2.78 pt at size 10.
  struct Case {
    const char* text;
    double limit;
    std::vector<std::string> lines;
  };
  // Lines are filled greedily with whole words. A word that is too long is cut between characters,
  // and its last piece can still take the next word: ten letters split into 3, 3, 3 and 1, and the
  // single one joins the final "I" as "I I", again 8.34 wide. A line takes at least one character,
  // so a limit narrower than any glyph still comes to an end.
  const Case cases[] = {
      {"IIII IIII IIII", 25.0, {"IIII", "IIII", "IIII"}},  // two words are 25.02 wide
      {"IIII IIII IIII", 25.1, {"IIII IIII", "IIII"}},
      {"IIII    IIII", 100, {"IIII IIII"}},             // words join with one space
      {"IIIIIIIIII", 8.4, {"III", "III", "III", "I"}},  // 3 fit (8.34), 4 do not
      {"II IIIIIIIIII I", 8.4, {"II", "III", "III", "III", "I I"}},
      {"IIIII", 1, {"I", "I", "I", "I", "I"}},  // a character wider than the limit
      {"", 10, {""}},
      {"   ", 10, {"   "}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wrapStampText(c.text, 10, c.limit), c.lines) << "'" << c.text << "' in " << c.limit;
  }
}

// The size starts at 2.8% of the shorter side, rounded and at least 12, and drops towards 8 until
// text plus one size of padding fits half the page width. For Letter that is 17 and 7444 × 17 /
// 1000 = 126.548. The box height is the size, two vertical paddings and a line pitch for each
// further line: 17 + 11.9 = 28.9, or 8 + 5.6 + 10 = 23.6 for two lines.
TEST(Stamp, LayoutSitsInTheTopRightCornerAndShrinksBeforeItWraps) {
  struct Case {
    const char* name;
    const char* text;
    double w, h;
    StampLayout want;
  };
  // CONFIDENTIAL in Helvetica-Bold is 7444 units, with no kerning pair inside it.
  const Case cases[] = {
      {"letter",
       "CONFIDENTIAL",
       612,
       792,
       {{"CONFIDENTIAL"},
        17,
        612 - 143.548 - 17,
        792 - 28.9 - 17,
        126.548 + 17,
        28.9,
        21.25,
        8.5,
        5.95}},
      {"blank text",
       "  \t ",
       612,
       792,
       {{"CONFIDENTIAL"},
        17,
        612 - 143.548 - 17,
        792 - 28.9 - 17,
        126.548 + 17,
        28.9,
        21.25,
        8.5,
        5.95}},
      {"upper case, inner spacing kept",
       " draft  me ",
       612,
       792,
       {{"DRAFT  ME"}, 17, 0, 0, 0, 0, 21.25, 8.5, 5.95}},
      // Base 12, limit 50: 12 → 8 pt still leaves 46.7 + 8 > 50, so it wraps at 42.
      {"wraps at size 8",
       "IIIIIIIIII IIIIIIIIII",
       100,
       400,
       {{"IIIIIIIIII", "IIIIIIIIII"},
        8,
        100 - 30.24 - 8,
        400 - 23.6 - 8,
        22.24 + 8,
        23.6,
        10,
        4,
        2.8}},
      // Wrap limit 2: every character takes a line; the box keeps 8 pt from the left edge and
      // runs past the right one.
      {"narrower than the box",
       "ON",
       20,
       300,
       {{"O", "N"}, 8, 8, 300 - 23.6 - 8, 6.224 + 8, 23.6, 10, 4, 2.8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = layoutStamp(c.text, c.w, c.h);
    EXPECT_EQ(got.lines, c.want.lines);
    EXPECT_DOUBLE_EQ(got.size, c.want.size);
    EXPECT_NEAR(got.lineH, c.want.lineH, 1e-9);
    EXPECT_NEAR(got.padX, c.want.padX, 1e-9);
    EXPECT_NEAR(got.padY, c.want.padY, 1e-9);
    // A zero width in the expected layout means that only lines, size, pitch and padding are given
    // for this case, so the box is not compared.
    if (c.want.boxW == 0) continue;
    EXPECT_NEAR(got.boxW, c.want.boxW, 1e-9);
    EXPECT_NEAR(got.boxH, c.want.boxH, 1e-9);
    EXPECT_NEAR(got.x, c.want.x, 1e-9);
    EXPECT_NEAR(got.y, c.want.y, 1e-9);
  }
  // A huge page must not cost a step per point of its huge base size.
  const auto huge = layoutStamp(std::string(2000, 'W'), 1e9, 1e9);
  // The base size would be 28,000,000, while the text fits at about 0.5e9 / 1889 = 264,690. Going
  // down one point at a time would take over 27 million measurements of 2000 letters.
  EXPECT_GT(huge.size, 8);
  EXPECT_LE(huge.size * 944 * 2000 / 1000 + huge.size, 0.5e9);
}

// The long text must end at about 5e19 / 1889 = 2.6e16, well past 2^53 (9.0e15), where subtracting
// 1 may leave the number unchanged. The other two texts fit at their base size; CONFIDENTIAL needs
// 8.444 × 2.8e15 = 2.4e16 of the 5e16 allowed.
TEST(Stamp, LayoutOnPagesPastTwoToThe53rdEndsAtTheLargestSizeThatFits) {
  // Above 2^53 points a double no longer changes by one, so a size found by stepping down one
  // point at a time never arrives.
  struct Case {
    std::string text;
    double w, h;
  };
  const Case cases[] = {
      {std::string(2000, 'W'), 1e20, 1e20},
      {"CONFIDENTIAL", 1e17, 4e17},
      {"X", 1e300, 1e300},  // the base size wins
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    const auto got = layoutStamp(c.text, c.w, c.h);
    // Repeats the layout's rule for the starting size without its lower limit of 12, which cannot
    // matter on pages this large.
    const double base = std::floor(std::min(c.w, c.h) * 0.028 + 0.5);
    const double limit = 0.5 * c.w;
    ASSERT_TRUE(std::isfinite(got.size));
    EXPECT_GE(got.size, 8);
    EXPECT_LE(got.size, base);
    ASSERT_EQ(got.lines.size(), 1u);
    // boxW is the text's width plus one size of margin: it fits, and one point more would not.
    EXPECT_LE(got.boxW, limit * (1 + 1e-12));
    // Text and padding both grow in proportion to the size, so boxW / size is what one more point
    // would add. The tolerances are relative because neighbouring doubles are many points apart at
    // this magnitude. At the base size the check does not apply, as there a larger size might well
    // fit.
    if (got.size < base) {
      EXPECT_GT(got.boxW + got.boxW / got.size, limit * (1 - 1e-12));
    }
  }
}

// Reads the box and the text separately, since each has its own q … Q. The box must be a stroked
// rectangle with an opacity state, and the text must be drawn without one.
TEST(Stamp, DrawsAStrokedRedBoxAndItsLines) {
  const auto result = addStamp(makePdf({.pages = {{"x", 612, 792}}}), "confidential");
  auto pdf = parse(result);
  const auto content = markStream(*pdf, 0);
  std::smatch box;
  ASSERT_TRUE(std::regex_search(
      content, box,
      std::regex(R"(q\s+/(\S+) gs\s+([\d. ]+) RG\s+([\d.]+) w\s+([-\d. ]+) re\s+S\s+Q)")))
      << content;
  EXPECT_EQ(numbers(box[2].str()), (std::vector<double>{0.8, 0.13, 0.13}));
  // The line width is 0.12 of the font size: 0.12 × 17 = 2.04.
  EXPECT_DOUBLE_EQ(std::stod(box[3].str()), 2.04);
  const auto rect = numbers(box[4].str());
  expectMatrix(rect, {451.452, 746.1, 143.548, 28.9});
  EXPECT_EQ(content.find(" f\n"), std::string::npos) << "stroked only";
  // Stroking uses /CA and filling uses /ca. The box is only stroked, so a fill opacity in this
  // state would have nothing to act on.
  auto state = resource(*pdf, 0, "/ExtGState", box[1].str());
  EXPECT_DOUBLE_EQ(state.getKey("/CA").getNumericValue(), 0.9);
  EXPECT_FALSE(state.hasKey("/ca"));

  const auto lines = shownText(content);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "CONFIDENTIAL");
  EXPECT_EQ(lines[0].opacity, "") << "text is fully opaque";
  EXPECT_EQ(numbers(lines[0].fill), (std::vector<double>{0.8, 0.13, 0.13}));
  // Baseline: y + boxH − padY − size + 0.2 × size.
  expectMatrix(lines[0].matrix, {1, 0, 0, 1, 451.452 + 8.5, 746.1 + 28.9 - 5.95 - 17 + 3.4});
  expectSound(result);

  // Wrapped lines step down by the line pitch.
  auto narrow = parse(addStamp(makePdf({.pages = {{"y", 100, 400}}}), "IIIIIIIIII IIIIIIIIII"));
  // This page wraps the stamp at size 8, where the pitch is 1.25 × 8 = 10. Both lines start at the
  // same x because they are aligned to the left inside the box.
  const auto two = marksOn(*narrow, 0);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NEAR(two[0].matrix[5] - two[1].matrix[5], 10, 1e-4);
  EXPECT_NEAR(two[0].matrix[4], two[1].matrix[4], 1e-9);
}

// ---- Text encoding and load modes ---------------------------------------------------------------

TEST(Marking, WinAnsiTextIsDrawnAndOtherCharactersAreRefused) {
  // Accented letters, the dash, the euro sign and curly quotes exist in WinAnsiEncoding and must
  // survive a round trip through extraction.
  const auto source = makePdf({.pages = {{"x", 612, 792}}});
  const auto result = addWatermark(source, "Café – 5 € “ok”");
  EXPECT_NE(pageText(result, 0).find("Café – 5 € “ok”"), std::string::npos);
  // Upper-casing turns the single ß into two letters, so the stamp has to measure and wrap the
  // text after the change and not before.
  const auto stamped = addStamp(source, "straße");
  EXPECT_NE(pageText(stamped, 0).find("STRASSE"), std::string::npos);

  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"watermark", [&] { addWatermark(source, "Ωmega"); }},
      {"stamp", [&] { addStamp(source, "Ωmega"); }},
      {"bates prefix", [&] { addBatesNumbers(source, {.prefix = "Ω-"}); }},
      {"a tab inside a watermark", [&] { addWatermark(source, "a\tb"); }},
      {"bytes that are not UTF-8", [&] { addWatermark(source, "\xff\xfe"); }},
      {"measuring", [] { fitWatermarkSize("Ω", 100, 100); }},
  };
  // Every refusal must be an argument error that names the encoding, even when the text is only
  // measured and no document is involved.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message;
    EXPECT_EQ(kindOf(c.run, &message), Error::Kind::InvalidArgument);
    EXPECT_NE(message.find("WinAnsiEncoding"), std::string::npos) << message;
  }
  // The message also names the offending character by its code point, so that a user can find it
  // in a longer text.
  std::string message;
  kindOf([&] { addStamp(source, "Ωmega"); }, &message);
  EXPECT_NE(message.find("U+03A9"), std::string::npos) << message;
}

// A file with only an owner password opens without one but is still encrypted. Three of the
// functions refuse it, while the stamp marks it and must leave the result encrypted. A file that
// needs a user password to open is refused by the stamp too.
TEST(Marking, EncryptedInputsOnlyTheStampAcceptsAndKeepsEncrypted) {
  const auto ownerOnly = makePdf({.pages = {{"x1"}, {"x2"}}, .ownerPassword = "owner"});
  const auto needsPassword =
      makePdf({.pages = {{"y"}}, .userPassword = "user", .ownerPassword = "owner"});
  EXPECT_EQ(kindOf([&] { addWatermark(ownerOnly, "W"); }), Error::Kind::Encrypted);
  EXPECT_EQ(kindOf([&] { addPageNumbers(ownerOnly); }), Error::Kind::Encrypted);
  EXPECT_EQ(kindOf([&] { addBatesNumbers(ownerOnly, {}); }), Error::Kind::Encrypted);
  EXPECT_EQ(kindOf([&] { addStamp(needsPassword, "S"); }), Error::Kind::Encrypted);

  const auto stamped = addStamp(ownerOnly, "secret");
  auto pdf = parse(stamped);
  EXPECT_TRUE(pdf->isEncrypted());
  EXPECT_EQ(marksOn(*pdf, 1).at(0).text, "SECRET");
  // The old text and the stamp are both read from the encrypted result, which shows that the added
  // stream was encrypted along with the rest and can be decrypted again.
  const auto text = pageText(stamped, 1);
  EXPECT_NE(text.find("x2"), std::string::npos);
  EXPECT_NE(text.find("SECRET"), std::string::npos);
  std::string report;
  EXPECT_TRUE(test::passesQpdfCheck(stamped, &report)) << report;
}

// The second input parses as a PDF, but its page has no /MediaBox, neither of its own nor
// inherited, so there is no area to place a mark on. That counts as damage, just like bytes that
// are no PDF at all.
TEST(Marking, DamagedInputsRaiseParse) {
  const std::string junk = "not a pdf";
  const Bytes garbage(junk.begin(), junk.end());
  const auto noMediaBox = test::pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                "<< /Type /Page /Parent 2 0 R >>"});
  for (const auto& input : {garbage, noMediaBox}) {
    EXPECT_EQ(kindOf([&] { addPageNumbers(input); }), Error::Kind::Parse);
    EXPECT_EQ(kindOf([&] { addStamp(input, "x"); }), Error::Kind::Parse);
  }
}

TEST(Marking, AFileWithoutAPageTreeIsDamagedNotMarked) {
  // Saving a document without pages gives it a blank page, so each of these would come out as a
  // "marked" file with nothing of the source in it.
  struct Case {
    const char* name;
    Bytes source;
  };
  const Case cases[] = {
      {"page tree object missing", test::pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>"})},
      {"catalog without /Pages", test::pdfFromObjects({"<< /Type /Catalog >>"})},
      {"page tree not a dictionary",
       test::pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", "[3 0 R]",
                             "<< /Type /Page /MediaBox [0 0 200 300] >>"})},
      {"page tree without kids",
       test::pdfFromObjects(
           {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"})},
  };
  // All four functions are tried on each file, so that none of them can reach the saving step with
  // an empty page list.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kindOf([&] { addWatermark(c.source, "W"); }), Error::Kind::Parse);
    EXPECT_EQ(kindOf([&] { addPageNumbers(c.source); }), Error::Kind::Parse);
    EXPECT_EQ(kindOf([&] { addBatesNumbers(c.source, {}); }), Error::Kind::Parse);
    EXPECT_EQ(kindOf([&] { addStamp(c.source, "S"); }), Error::Kind::Parse);
  }
}

// The locale object has to exist before the marks are made, because the numbers are formatted
// while the functions run. A comma written as decimal separator would break the content stream,
// where numbers need a point.
TEST(Marking, NumbersKeepTheirDecimalPointUnderADecimalCommaLocale) {
  test::DecimalCommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << "no decimal-comma locale on this machine (de_DE.UTF-8)";
  // Offset, turned and fractional, so that every number written has a fraction.
  const auto source = pageWithBoxes("/MediaBox [10.5 20.25 210.75 320.5] /Rotate 90");
  struct Case {
    const char* name;
    Bytes result;
    std::string colour;
  };
  const Case cases[] = {
      {"watermark", addWatermark(source, "CONFIDENTIAL"), "0.6 0.6 0.6 rg"},
      {"page numbers", addPageNumbers(source), "0.3 0.3 0.3 rg"},
      {"bates", addBatesNumbers(source, {}).bytes, "0.25 0.25 0.25 rg"},
      {"stamp", addStamp(source, "draft"), "0.8 0.13 0.13 RG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pdf = parse(c.result);
    const auto marks = markStream(*pdf, 0);
    EXPECT_NE(marks.find(c.colour), std::string::npos) << marks;
    // This matrix carries the quarter turn: a point (x, y) of the page as shown goes to (210.75 −
    // y, 20.25 + x). The shown origin is thus the lower right corner of the media box, and x runs
    // up the page.
    EXPECT_NE(marks.find("0 1 -1 0 210.75 20.25 cm"), std::string::npos) << marks;
    EXPECT_EQ(marks.find(','), std::string::npos) << marks;
    EXPECT_FALSE(marksOn(*pdf, 0).empty()) << marks;
    auto opacity = pageOf(*pdf, 0).getKey("/Resources").getKey("/ExtGState");
    // Page and Bates numbers use no opacity state, so a missing dictionary is replaced by an empty
    // set of names and the loop is skipped.
    for (const auto& key : opacity.isDictionary() ? opacity.getKeys() : std::set<std::string>()) {
      for (const char* entry : {"/ca", "/CA"}) {
        auto value = opacity.getKey(key).getKey(entry);
        // Only a real number has a written decimal separator to look at; a missing entry is not a
        // real and is passed over as well.
        if (value.isReal()) {
          EXPECT_EQ(value.getRealValue().find(','), std::string::npos);
        }
      }
    }
    expectSound(c.result);
  }
}

// Marking sets the producer and the modification date but has to leave the author's own entries,
// such as title and creator, as they were in the source.
TEST(Marking, ResultsCarryTheInformationStamp) {
  auto pdf = parse(addPageNumbers(makePdf({.pages = {{"a"}}, .documentLevelExtras = true})));
  auto info = pdf->getTrailer().getKey("/Info");
  EXPECT_EQ(info.getKey("/Producer").getUTF8Value(), pv::kProductAndVersion);
  EXPECT_EQ(info.getKey("/Creator").getUTF8Value(), "Some editor");
  EXPECT_EQ(info.getKey("/Title").getUTF8Value(), "Quarterly report");
  EXPECT_TRUE(info.getKey("/ModDate").isString());
}

}  // namespace
}  // namespace pv
