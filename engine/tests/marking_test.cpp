#include <gtest/gtest.h>
#include <qpdf/QPDFObjectHandle.hh>

#include <cmath>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "op_checks.h"
#include "pdf_fixtures.h"
#include "pv/error.h"
#include "pv/marking.h"
#include "pv/text.h"

namespace pv {
namespace {

using test::expectSound;
using test::kindOf;
using test::makePdf;
using test::parse;
using test::streamText;

constexpr double kCos45 = 0.70710678118654752440;

// One text mark as the page's mark stream shows it: its own q … Q holding an optional opacity
// state, then a text object with fill colour, font and size, text matrix and the text.
struct Shown {
  std::string opacity;  // ExtGState name, empty when none
  std::string fill;
  std::string font;
  double size = 0;
  std::vector<double> matrix;
  std::string text;
};

std::vector<double> numbers(const std::string& text) {
  std::vector<double> values;
  std::istringstream in(text);
  for (double v; in >> v;) values.push_back(v);
  return values;
}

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
  auto contents = pageOf(pdf, index).getKey("/Contents");
  return streamText(contents.getArrayItem(contents.getArrayNItems() - 1));
}

std::vector<Shown> marksOn(QPDF& pdf, int index) { return shownText(markStream(pdf, index)); }

QPDFObjectHandle resource(QPDF& pdf, int index, const char* category, const std::string& name) {
  return pageOf(pdf, index).getKey("/Resources").getKey(category).getKey("/" + name);
}

void expectMatrix(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << "entry " << i;
}

std::string pageText(const Bytes& pdf, int index) {
  return extractText(pdf).pages.at(static_cast<std::size_t>(index)).text;
}

std::string stream(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

const test::DocumentSpec kLetterAndTurned{.pages = {{"first", 612, 792}, {"second", 200, 300, 90}}};

// ---- How marks go into pages ------------------------------------------------------------------

TEST(Marking, OldContentIsWrappedInSaveRestoreAndMarksFollowInAStreamOfTheirOwn) {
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
      EXPECT_EQ(marks.find("q"), 0u) << marks;
      EXPECT_EQ(marks.rfind("Q"), marks.find_last_not_of("\n")) << marks;
    }
    // The original text is still there beside the marks.
    EXPECT_NE(pageText(c.result, 0).find("first"), std::string::npos);
    expectSound(c.result);
  }
}

TEST(Marking, AnOldContentArrayKeepsItsStreamsInOrderAndDropsWhatIsNotAStream) {
  // Object 6, a dictionary, has no business in /Contents.
  const auto source = test::pdfFromObjects(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents [4 0 R 6 0 R 5 0 R] >>",
       stream("1 0 0"), stream("rg 5 w"), "<< /Foo 1 >>"});
  const auto result = addPageNumbers(source);
  auto pdf = parse(result);
  auto contents = pageOf(*pdf, 0).getKey("/Contents");
  ASSERT_EQ(contents.getArrayNItems(), 5);
  EXPECT_EQ(streamText(contents.getArrayItem(1)), "1 0 0");
  EXPECT_EQ(streamText(contents.getArrayItem(2)), "rg 5 w");
  EXPECT_EQ(marksOn(*pdf, 0).at(0).text, "1 / 1");
  expectSound(result);
}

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
      fonts += object.isDictionary() && object.getKey("/Type").isNameAndEquals("/Font");
    }
    EXPECT_EQ(fonts, 2) << "the fixture's font and ours";
  }
}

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
  EXPECT_EQ(pageOf(*pdf, 0).getKey("/Resources").getObjGen(),
            pageOf(*pdf, 1).getKey("/Resources").getObjGen());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto marks = marksOn(*pdf, i);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(resource(*pdf, i, "/Font", marks[0].font).getKey("/BaseFont").getName(),
              "/Helvetica");
  }
  EXPECT_EQ(marksOn(*pdf, 0)[0].font, "PvHelv1");
  EXPECT_EQ(resource(*pdf, 0, "/Font", "PvHelv").getKey("/BaseFont").getName(), "/Courier");
  EXPECT_EQ(resource(*pdf, 2, "/Font", "F9").getKey("/BaseFont").getName(), "/Courier");
  const auto text = extractText(result);
  EXPECT_NE(text.pages[0].text.find("old"), std::string::npos);
  EXPECT_NE(text.pages[2].text.find("inh"), std::string::npos);
  EXPECT_NE(text.pages[2].text.find("3 / 3"), std::string::npos);
  expectSound(result);
}

// ---- Watermark ----------------------------------------------------------------------------------

TEST(Watermark, SizeIsTheLargestWholeSizeThatFitsTheDiagonal) {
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

TEST(Watermark, RunsAt45DegreesThroughTheCentreOfTheUnrotatedPage) {
  test::DocumentSpec spec = kLetterAndTurned;
  const auto result = addWatermark(makePdf(spec), "CONFIDENTIAL");
  auto pdf = parse(result);
  struct Case {
    int page;
    double w, h, size, units;
  };
  // Page 2 has /Rotate 90: the mark still follows its own 200 × 300 MediaBox.
  const Case cases[] = {{0, 612, 792, 48, 7334}, {1, 200, 300, 44, 7334}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const auto marks = marksOn(*pdf, c.page);
    ASSERT_EQ(marks.size(), 1u);
    const auto& mark = marks[0];
    EXPECT_EQ(mark.text, "CONFIDENTIAL");
    EXPECT_EQ(mark.size, c.size);
    EXPECT_EQ(numbers(mark.fill), (std::vector<double>{0.6, 0.6, 0.6}));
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

TEST(Watermark, WidthCountsKerningPairsButTheTextIsShownUnkerned) {
  // "A T": 667 + 278 + 611, and the pair space-T kerns by −50.
  auto pdf = parse(addWatermark(makePdf({.pages = {{"x", 612, 792}}}), "A T"));
  const auto mark = marksOn(*pdf, 0).at(0);
  EXPECT_EQ(mark.text, "A T");
  const double half = 1506 * 48.0 / 1000 / 2;
  EXPECT_NEAR(mark.matrix[4], 306 - half * kCos45, 1e-4);
  EXPECT_EQ(markStream(*pdf, 0).find("TJ"), std::string::npos);
}

TEST(Watermark, TextIsDrawnAsTypedAndAnEmptyOneIsRefused) {
  auto pdf = parse(addWatermark(makePdf(1), "Draft (v2) \\ final"));
  EXPECT_EQ(marksOn(*pdf, 0).at(0).text, "Draft (v2) \\ final");
  EXPECT_EQ(kindOf([] { addWatermark(makePdf(1), ""); }), Error::Kind::InvalidArgument);
}

// ---- Page numbers -------------------------------------------------------------------------------

TEST(PageNumbers, EveryPageGetsIOfNCentredAtTheFoot) {
  test::DocumentSpec spec{.pages = {{"a", 612, 792}, {"b", 200, 300, 90}, {"c", 300, 200}}};
  const auto result = addPageNumbers(makePdf(spec));
  auto pdf = parse(result);
  // Each label is four 556-unit digits' worth: "1 / 3" = 556 + 278 + 278 + 278 + 556 units.
  const double tw = 1946 * 10.0 / 1000;
  const std::vector<double> widths = {612, 200, 300};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto marks = marksOn(*pdf, i);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].text, std::to_string(i + 1) + " / 3");
    EXPECT_EQ(marks[0].size, 10);
    EXPECT_EQ(marks[0].opacity, "");
    EXPECT_EQ(numbers(marks[0].fill), (std::vector<double>{0.3, 0.3, 0.3}));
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

TEST(Bates, NumbersRunFromStartAtTheBottomRightAndNextContinues) {
  const auto twelve = makePdf(12);  // 200 × 300 pages
  const auto run = addBatesNumbers(twelve, {.prefix = " ABC ", .digits = 6, .start = 1});
  EXPECT_EQ(run.next, 13);
  auto pdf = parse(run.bytes);
  // 200 × 300: size max(9, round(4)) = 9, margin 12.6; "ABC000001" is 667 + 667 + 722 + 6 × 556.
  const double tw = 5392 * 9.0 / 1000;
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
  expectMatrix(mark.matrix, {1, 0, 0, 1, 612 - 16.8 - 5392 * 12.0 / 1000, 16.8});
  EXPECT_NE(pageText(letter.bytes, 0).find("ABC000013"), std::string::npos);
}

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
    if (c.want.boxW == 0) continue;
    EXPECT_NEAR(got.boxW, c.want.boxW, 1e-9);
    EXPECT_NEAR(got.boxH, c.want.boxH, 1e-9);
    EXPECT_NEAR(got.x, c.want.x, 1e-9);
    EXPECT_NEAR(got.y, c.want.y, 1e-9);
  }
  // A huge page must not cost a step per point of its huge base size.
  const auto huge = layoutStamp(std::string(2000, 'W'), 1e9, 1e9);
  EXPECT_GT(huge.size, 8);
  EXPECT_LE(huge.size * 944 * 2000 / 1000 + huge.size, 0.5e9);
}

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
  EXPECT_DOUBLE_EQ(std::stod(box[3].str()), 2.04);
  const auto rect = numbers(box[4].str());
  expectMatrix(rect, {451.452, 746.1, 143.548, 28.9});
  EXPECT_EQ(content.find(" f\n"), std::string::npos) << "stroked only";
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
  const auto two = marksOn(*narrow, 0);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NEAR(two[0].matrix[5] - two[1].matrix[5], 10, 1e-4);
  EXPECT_NEAR(two[0].matrix[4], two[1].matrix[4], 1e-9);
}

// ---- Text encoding and load modes ---------------------------------------------------------------

TEST(Marking, WinAnsiTextIsDrawnAndOtherCharactersAreRefused) {
  const auto source = makePdf({.pages = {{"x", 612, 792}}});
  const auto result = addWatermark(source, "Café – 5 € “ok”");
  EXPECT_NE(pageText(result, 0).find("Café – 5 € “ok”"), std::string::npos);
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message;
    EXPECT_EQ(kindOf(c.run, &message), Error::Kind::InvalidArgument);
    EXPECT_NE(message.find("WinAnsiEncoding"), std::string::npos) << message;
  }
  std::string message;
  kindOf([&] { addStamp(source, "Ωmega"); }, &message);
  EXPECT_NE(message.find("U+03A9"), std::string::npos) << message;
}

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
  const auto text = pageText(stamped, 1);
  EXPECT_NE(text.find("x2"), std::string::npos);
  EXPECT_NE(text.find("SECRET"), std::string::npos);
  std::string report;
  EXPECT_TRUE(test::passesQpdfCheck(stamped, &report)) << report;
}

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

TEST(Marking, ResultsCarryTheInformationStamp) {
  auto pdf = parse(addPageNumbers(makePdf({.pages = {{"a"}}, .documentLevelExtras = true})));
  auto info = pdf->getTrailer().getKey("/Info");
  EXPECT_EQ(info.getKey("/Producer").getUTF8Value(), "Parvelo PDF 1.2.8");
  EXPECT_EQ(info.getKey("/Creator").getUTF8Value(), "Some editor");
  EXPECT_EQ(info.getKey("/Title").getUTF8Value(), "Quarterly report");
  EXPECT_TRUE(info.getKey("/ModDate").isString());
}

}  // namespace
}  // namespace pv
