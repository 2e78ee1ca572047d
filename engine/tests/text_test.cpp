#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pdf_fixtures.h"
#include "pv/error.h"
#include "pv/render.h"
#include "pv/text.h"

namespace pv {
namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- Tiny PDFs written on the spot ------------------------------------------------------------

using test::nestedFormsPdf;
using test::pdfFromObjects;
using test::streamObject;

// One page per content stream, `box` points, with Helvetica as /F1, Times as /F2 and Courier
// as /F3.
Bytes textPdf(const std::vector<std::string>& contents, const std::string& box = "[0 0 300 400]",
              int rotate = 0) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"};
  std::string kids;
  for (const auto& content : contents) {
    const std::size_t number = objects.size() + 1;
    kids += std::to_string(number) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Rotate " +
                      std::to_string(rotate) +
                      " /Resources << /Font << /F1 3 0 R /F2 4 0 R /F3 5 0 R >> >> /Contents " +
                      std::to_string(number + 1) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) +
               " >>";
  return pdfFromObjects(objects);
}

// One page whose own text is "Page text", with a filled text field, a free-text note and a
// hidden free-text note, each with the appearance stream that shows it.
Bytes filledFormPdf() {
  const auto appearance = [](const std::string& words) {
    return streamObject(
        "/Type /XObject /Subtype /Form /BBox [0 0 180 20] /Resources << /Font << /Helv 4 0 R >> "
        ">>",
        "/Tx BMC BT /Helv 12 Tf 2 5 Td (" + words + ") Tj ET EMC");
  };
  return pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << /Font << /F1 4 0 R >> "
      ">> /Contents 11 0 R /Annots [5 0 R 7 0 R 9 0 R] >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (applicant) /V (Marguerite Duras) /P 3 0 R "
      "/Rect [20 300 200 320] /F 4 /DA (/Helv 12 Tf 0 g) /AP << /N 6 0 R >> >>",
      appearance("Marguerite Duras"),
      "<< /Type /Annot /Subtype /FreeText /Contents (Reviewed by the clerk) /P 3 0 R "
      "/Rect [20 200 200 220] /F 4 /DA (/Helv 12 Tf 0 g) /AP << /N 8 0 R >> >>",
      appearance("Reviewed by the clerk"),
      "<< /Type /Annot /Subtype /FreeText /Contents (hidden remark) /P 3 0 R "
      "/Rect [20 100 200 120] /F 2 /DA (/Helv 12 Tf 0 g) /AP << /N 10 0 R >> >>",
      appearance("hidden remark"),
      streamObject("", "BT /F1 12 Tf 20 350 Td (Page text) Tj ET"),
  });
}

// ---- Hand-made extractions for the find rule ---------------------------------------------------

TextSpan span(std::string str, double left, double top, double width, double fontSize = 10,
              double angle = 0) {
  TextSpan s;
  s.str = std::move(str);
  s.left = left;
  s.top = top;
  s.width = width;
  s.fontSize = fontSize;
  s.angle = angle;
  return s;
}

TextExtraction onePage(std::vector<TextSpan> spans, double width = 800, double height = 1000) {
  TextExtraction text;
  PageText page;
  page.width = width;
  page.height = height;
  page.spans = std::move(spans);
  text.pages.push_back(std::move(page));
  return text;
}

// ---- findInText -----------------------------------------------------------------------------------

TEST(FindInText, MatchesLiterallyAndIgnoringCase) {
  struct Case {
    const char* name;
    std::vector<TextSpan> spans;
    const char* term;
    int matches;
  };
  const Case cases[] = {
      {"dot is a dot", {span("a.b", 100, 100, 30)}, "a.b", 1},
      {"dot is not any character", {span("axb", 100, 100, 30)}, "a.b", 0},
      {"other metacharacters", {span("(1+2)*[x]?", 100, 100, 100)}, "(1+2)*[x]?", 1},
      {"upper term, lower text", {span("invoice", 100, 100, 70)}, "INVOICE", 1},
      {"mixed case", {span("InVoIcE total", 100, 100, 130)}, "iNvOiCe", 1},
      {"accented letters fold", {span("ÉCOLE ÜBER", 100, 100, 100)}, "école über", 1},
      {"greek letters fold", {span("ΣΟΦΊΑ", 100, 100, 50)}, "σοφία", 1},
      {"every occurrence", {span("abc abc abc", 100, 100, 110)}, "abc", 3},
      {"occurrences do not overlap", {span("aaaa", 100, 100, 40)}, "aa", 2},
      {"empty term", {span("abc", 100, 100, 30)}, "", 0},
      {"blank term", {span("a b", 100, 100, 30)}, "  ", 0},
      {"never across lines", {span("Hello", 100, 100, 50), span("world", 100, 200, 50)},
       "Hello world", 0},
      {"a turned item is never searched", {span("rotated", 100, 100, 70, 10, kPi / 4)},
       "rotated", 0},
      {"slightly turned is still turned", {span("rotated", 100, 100, 70, 10, -0.05)}, "rot", 0},
      {"almost level is level", {span("level", 100, 100, 50, 10, 0.049)}, "level", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(findInText(onePage(c.spans), c.term).size(), static_cast<std::size_t>(c.matches));
  }
}

TEST(FindInText, ItemsOnALineJoinWithASpaceOnlyAcrossAGap) {
  // Font size 10: a gap wider than 2.5 reads as a space.
  struct Case {
    const char* name;
    double secondLeft;
    double secondTop;
    const char* term;
    bool found;
  };
  const Case cases[] = {
      {"gap", 153, 100, "Hello world", true},
      {"gap, no space searched", 153, 100, "Helloworld", false},
      {"touching", 150, 100, "Helloworld", true},
      {"touching, no space", 150, 100, "Hello world", false},
      {"small gap", 152.4, 100, "Helloworld", true},
      {"baseline a little off still one line", 153, 105, "Hello world", true},
      {"baseline too far off", 153, 106.5, "Hello world", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto text = onePage({span("Hello", 100, 100, 50), span("world", c.secondLeft, c.secondTop, 50)});
    EXPECT_EQ(findInText(text, c.term).size(), c.found ? 1u : 0u);
  }
}

TEST(FindInText, BoxesCoverTheMatchedCharactersWithPadding) {
  // "Hello" 50 px wide and "world" 50 px wide after a gap: the phrase box runs from the left of
  // the first to the right of the second; a part of an item gets its share of the width.
  const auto text = onePage({span("world", 160, 100, 50), span("Hello", 100, 100, 50)});
  const auto phrase = findInText(text, "hello world");
  ASSERT_EQ(phrase.size(), 1u);
  EXPECT_EQ(phrase[0].page, 0);
  EXPECT_DOUBLE_EQ(phrase[0].box.nx, 98.0 / 800);
  EXPECT_DOUBLE_EQ(phrase[0].box.nw, 114.0 / 800);
  EXPECT_DOUBLE_EQ(phrase[0].box.ny, 99.0 / 1000);
  EXPECT_NEAR(phrase[0].box.nh, 13.5 / 1000, 1e-12);  // 1.15 * 10 + 2

  const auto part = findInText(text, "ll");  // characters 2..4 of 5 in "Hello"
  ASSERT_EQ(part.size(), 1u);
  EXPECT_NEAR(part[0].box.nx, 118.0 / 800, 1e-12);
  EXPECT_NEAR(part[0].box.nw, 24.0 / 800, 1e-12);

  // Offsets count characters, not bytes: "é" is one of five.
  const auto accented = findInText(onePage({span("café!", 100, 100, 50)}), "!");
  ASSERT_EQ(accented.size(), 1u);
  EXPECT_NEAR(accented[0].box.nx, 138.0 / 800, 1e-12);
}

TEST(FindInText, BoxesStayOnThePageAndComeInReadingOrder) {
  TextExtraction text = onePage({span("edge", 0, 0, 800, 20)}, 800, 1000);
  const auto edge = findInText(text, "edge");
  ASSERT_EQ(edge.size(), 1u);
  EXPECT_EQ(edge[0].box.nx, 0);
  EXPECT_EQ(edge[0].box.ny, 0);
  EXPECT_LE(edge[0].box.nx + edge[0].box.nw, 1.0);
  EXPECT_GT(edge[0].box.nw, 0.99);

  // A page of zero size counts as 1 x 1 rather than dividing by zero.
  const auto unsized = findInText(onePage({span("x", 0.2, 0.2, 0.5, 0.5)}, 0, 0), "x");
  ASSERT_EQ(unsized.size(), 1u);
  EXPECT_TRUE(std::isfinite(unsized[0].box.nw));

  // Two pages; on each, top to bottom then left to right, whatever the order of the items.
  text = onePage({span("b key", 400, 500, 50), span("a key", 100, 500, 50),
                  span("c key", 100, 100, 50)});
  text.pages.push_back(text.pages[0]);
  const auto all = findInText(text, "key");
  ASSERT_EQ(all.size(), 6u);
  const int expectedPage[6] = {0, 0, 0, 1, 1, 1};
  const double expectedLeft[6] = {120, 120, 420, 120, 120, 420};
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(all[i].page, expectedPage[i]);
    EXPECT_DOUBLE_EQ(all[i].box.nx, (expectedLeft[i] - 2) / 800);
  }
  EXPECT_LT(all[0].box.ny, all[1].box.ny);
}

// ---- extractText -------------------------------------------------------------------------------

TEST(ExtractText, ItemsSplitByFontAndCarryTheirPlacement) {
  // 300 x 400 page read at 600 px: scale 2. Helvetica 20 then Times 10 on one line at baseline
  // y = 300 (100 from the top), Courier 12 on the next line.
  const auto pdf = textPdf({"BT /F1 20 Tf 10 300 Td (Hi Jo) Tj /F2 10 Tf ( ab) Tj ET "
                            "BT /F3 12 Tf 10 250 Td (mono) Tj ET",
                            "BT /F1 10 Tf 20 20 Td (second page) Tj ET"});
  const TextExtraction text = extractText(pdf, 600);
  ASSERT_EQ(text.pages.size(), 2u);
  const PageText& page = text.pages[0];
  EXPECT_DOUBLE_EQ(page.width, 600);
  EXPECT_DOUBLE_EQ(page.height, 800);
  ASSERT_EQ(page.spans.size(), 3u);

  const TextSpan& hi = page.spans[0];
  EXPECT_EQ(hi.str, "Hi Jo");
  EXPECT_EQ(hi.fontName, "Helvetica");
  EXPECT_NEAR(hi.left, 20, 1e-3);
  EXPECT_NEAR(hi.fontSize, 40, 1e-3);
  EXPECT_NEAR(hi.top, 200 - 40, 1e-3);
  // Helvetica advances: H 722, i 222, space 278, J 500, o 556 thousandths of the size.
  EXPECT_NEAR(hi.width, 2.278 * 40, 0.05);
  EXPECT_EQ(hi.angle, 0);
  EXPECT_FALSE(hi.endsLine);

  const TextSpan& ab = page.spans[1];
  EXPECT_EQ(ab.str, " ab");
  EXPECT_EQ(ab.fontName, "Times-Roman");
  EXPECT_NEAR(ab.fontSize, 20, 1e-3);
  EXPECT_NEAR(ab.left, hi.left + hi.width, 0.05);
  EXPECT_TRUE(ab.endsLine);

  EXPECT_EQ(page.spans[2].str, "mono");
  EXPECT_TRUE(page.spans[2].endsLine);
  EXPECT_EQ(page.text, "Hi Jo ab\nmono\n");
  EXPECT_EQ(text.fullText, "Hi Jo ab\nmono\n\n\nsecond page\n");

  const std::vector<std::pair<std::string, std::string>> styles = {
      {"Helvetica", "sans-serif"}, {"Times-Roman", "serif"}, {"Courier", "monospace"}};
  EXPECT_EQ(page.styles, styles);
}

TEST(ExtractText, TurnedTextAndTurnedPages) {
  struct Case {
    const char* name;
    const char* content;
    int rotate;
    double pageHeight;  // at 800 px wide
    double angle;
  };
  const Case cases[] = {
      {"level", "BT /F1 12 Tf 50 50 Td (word) Tj ET", 0, 800.0 * 4 / 3, 0},
      {"turned counter-clockwise", "BT /F1 12 Tf 0 1 -1 0 100 100 Tm (word) Tj ET", 0,
       800.0 * 4 / 3, kPi / 2},
      {"turned clockwise", "BT /F1 12 Tf 0 -1 1 0 100 300 Tm (word) Tj ET", 0, 800.0 * 4 / 3,
       -kPi / 2},
      {"turned 45 degrees", "BT /F1 12 Tf 0.7071 0.7071 -0.7071 0.7071 100 100 Tm (word) Tj ET",
       0, 800.0 * 4 / 3, kPi / 4},
      // The page turns a quarter clockwise, so its level text now runs down the screen.
      {"page turned a quarter", "BT /F1 12 Tf 50 50 Td (word) Tj ET", 90, 600, -kPi / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pdf = textPdf({c.content}, "[0 0 300 400]", c.rotate);
    const TextExtraction text = extractText(pdf, 800);
    ASSERT_EQ(text.pages.size(), 1u);
    EXPECT_DOUBLE_EQ(text.pages[0].width, 800);
    EXPECT_NEAR(text.pages[0].height, c.pageHeight, 1e-9);
    ASSERT_EQ(text.pages[0].spans.size(), 1u);
    const TextSpan& item = text.pages[0].spans[0];
    EXPECT_EQ(item.str, "word");
    EXPECT_NEAR(item.angle, c.angle, 1e-3);
    EXPECT_NEAR(item.fontSize, 12 * 800.0 / (c.rotate ? 400 : 300), 1e-3);
    // Along its own baseline the item is as long as the word, whichever way it runs.
    // Helvetica advances: w 722, o 556, r 333, d 556 thousandths of the size.
    EXPECT_NEAR(item.width, 12 * 2.167 * 800.0 / (c.rotate ? 400 : 300), 0.1);
    EXPECT_EQ(findText(pdf, "word").size(), c.angle == 0 ? 1u : 0u);
  }
}

TEST(ExtractText, AnOpenRendererReadsEachPageAsTheWholeExtractionDoes) {
  const auto pdf = textPdf({"BT /F1 12 Tf 50 350 Td (first line) Tj 0 -20 Td (second) Tj ET",
                            "BT /F2 10 Tf 40 40 Td (page two) Tj ET"},
                           "[0 0 300 400]", 90);
  const TextExtraction whole = extractText(pdf, 640);
  auto renderer = DocumentRenderer::open(std::make_shared<const Bytes>(pdf));
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE(page);
    const PageText one = renderer->pageText(page, 640);
    const PageText& expected = whole.pages[static_cast<std::size_t>(page)];
    EXPECT_EQ(one.text, expected.text);
    EXPECT_DOUBLE_EQ(one.width, expected.width);
    EXPECT_DOUBLE_EQ(one.height, expected.height);
    ASSERT_EQ(one.spans.size(), expected.spans.size());
    for (std::size_t i = 0; i < one.spans.size(); ++i) {
      EXPECT_DOUBLE_EQ(one.spans[i].left, expected.spans[i].left);
      EXPECT_DOUBLE_EQ(one.spans[i].top, expected.spans[i].top);
      EXPECT_DOUBLE_EQ(one.spans[i].angle, expected.spans[i].angle);
    }
  }
  EXPECT_THROW(renderer->pageText(2, 640), Error);
  EXPECT_THROW(renderer->pageText(0, 0), Error);
}

// A page laid out by MuPDF's own HTML engine: a left-to-right line, then a Hebrew line set
// right to left, whose characters come in reading order from the right end.
Bytes rightToLeftPdf() {
  const auto folder = std::filesystem::temp_directory_path();
  const auto html = folder / ("pv-rtl-" + std::to_string(::getpid()) + ".html");
  const auto pdf = folder / ("pv-rtl-" + std::to_string(::getpid()) + ".pdf");
  std::ofstream(html) << "<html><body><p>Hello world</p>"
                         "<p dir=\"rtl\">\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd</p>"
                         "</body></html>";
  const std::string command =
      "mutool convert -o '" + pdf.string() + "' '" + html.string() + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(pdf, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(html);
  std::filesystem::remove(pdf);
  return bytes;
}

TEST(ExtractText, ARunsInkCoversItsGlyphsWhicheverEndItStartsAt) {
  const TextExtraction text = extractText(rightToLeftPdf(), 800);
  ASSERT_EQ(text.pages.size(), 1u);
  const auto& spans = text.pages[0].spans;
  const auto find = [&](const std::string& start) {
    return std::find_if(spans.begin(), spans.end(),
                        [&](const TextSpan& s) { return s.str.rfind(start, 0) == 0; });
  };
  const auto latin = find("Hello");
  const auto hebrew = find("\u05e9\u05dc\u05d5\u05dd");  // logical order: shin first
  ASSERT_NE(latin, spans.end());
  ASSERT_NE(hebrew, spans.end());
  // Left to right: the ink starts at the origin and is as long as the advance.
  EXPECT_NEAR(latin->inkStart, 0, 0.5);
  EXPECT_NEAR(latin->inkLength, latin->width, 0.5);
  // Right to left: the origin is the first letter's, at the right end; the ink reaches back
  // over the rest of the run to the left and forward over that first letter.
  EXPECT_LT(hebrew->inkStart, -hebrew->fontSize);
  EXPECT_GT(hebrew->inkStart + hebrew->inkLength, 0);
  EXPECT_GT(hebrew->inkLength, 4 * hebrew->fontSize * 0.3);
}

TEST(ExtractText, ErrorsAreClear) {
  const std::string words = "no pdf here";
  EXPECT_THROW(
      {
        try {
          extractText(Bytes(words.begin(), words.end()));
        } catch (const Error& error) {
          EXPECT_EQ(error.kind(), Error::Kind::Parse);
          throw;
        }
      },
      Error);
  EXPECT_TRUE(extractText(textPdf({})).pages.empty());
}

TEST(ExtractText, FormFieldsAndAnnotationsCountAsTheyAreShown) {
  const auto pdf = filledFormPdf();
  const std::string text = extractText(pdf).fullText;
  EXPECT_NE(text.find("Page text"), std::string::npos) << text;
  EXPECT_NE(text.find("Marguerite Duras"), std::string::npos) << text;
  EXPECT_NE(text.find("Reviewed by the clerk"), std::string::npos) << text;
  EXPECT_EQ(text.find("hidden remark"), std::string::npos) << "a hidden note is not shown";

  const auto found = findText(pdf, "duras");
  ASSERT_EQ(found.size(), 1u);
  // The field's rectangle runs from 80 to 100 pt below the top of the 400 pt page.
  EXPECT_GT(found[0].box.ny, 75.0 / 400);
  EXPECT_LT(found[0].box.ny + found[0].box.nh, 105.0 / 400);
  EXPECT_TRUE(findText(pdf, "hidden remark").empty());
}

TEST(ExtractText, EncryptedDocumentsNeedTheirPassword) {
  test::DocumentSpec spec;
  spec.pages = {{"locked words"}};
  spec.userPassword = "open sesame";
  spec.ownerPassword = "owner";
  const Bytes pdf = test::makePdf(spec);

  struct Case {
    const char* name;
    std::optional<std::string> password;
    std::optional<Error::Kind> error;
  };
  const Case cases[] = {
      {"no password", std::nullopt, Error::Kind::PasswordNeeded},
      {"wrong password", "sesame", Error::Kind::PasswordWrong},
      {"right password", "open sesame", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextOptions options;
    options.password = c.password;
    try {
      const auto text = extractText(pdf, 800, options);
      EXPECT_FALSE(c.error.has_value());
      EXPECT_NE(text.fullText.find("locked words"), std::string::npos);
      EXPECT_EQ(findText(pdf, "LOCKED", options).size(), 1u);
    } catch (const Error& error) {
      ASSERT_TRUE(c.error.has_value()) << error.what();
      EXPECT_EQ(error.kind(), *c.error);
    }
  }
}

// The kind of error a text call raised, or nothing when it returned.
template <typename Call>
std::optional<Error::Kind> failureOf(Call call) {
  try {
    call();
  } catch (const Error& error) {
    return error.kind();
  }
  return std::nullopt;
}

TEST(ExtractText, EndlessPagesStopAtTheTimeLimitOrWhenCancelled) {
  const Bytes pdf = nestedFormsPdf(16, 8);
  ASSERT_LT(pdf.size(), 8000u);

  TextOptions limited;
  limited.timeLimitMs = 300;
  EXPECT_EQ(failureOf([&] { extractText(pdf, 800, limited); }), Error::Kind::Timeout);
  EXPECT_EQ(failureOf([&] { findText(pdf, "deep", limited); }), Error::Kind::Timeout);

  // Cancelled from another thread while it runs, and before it starts.
  TextCancel cancel;
  TextOptions cancellable;
  cancellable.timeLimitMs = 0;
  cancellable.cancel = &cancel;
  std::thread canceller([&cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancel.cancel();
  });
  EXPECT_EQ(failureOf([&] { findText(pdf, "deep", cancellable); }), Error::Kind::Cancelled);
  canceller.join();
  EXPECT_EQ(failureOf([&] { extractText(textPdf({"BT /F1 9 Tf 9 9 Td (x) Tj ET"}), 800,
                                        cancellable); }),
            Error::Kind::Cancelled);

  // A shallow copy of the same structure is read in full, every drawing of the form counted.
  const auto shallow = extractText(nestedFormsPdf(3, 2), 800, limited);
  std::size_t words = 0;
  for (auto at = shallow.fullText.find("deep"); at != std::string::npos;
       at = shallow.fullText.find("deep", at + 1)) {
    ++words;
  }
  EXPECT_EQ(words, 4u) << shallow.fullText;
}

// ---- findText end to end ----------------------------------------------------------------------

TEST(FindText, BoxLiesWhereTheTextIsDrawn) {
  const auto pdf = textPdf({"BT /F1 12 Tf 50 300 Td (Invoice 42) Tj ET",
                            "BT /F1 24 Tf 120 80 Td (INVOICE) Tj ET"});
  const auto matches = findText(pdf, "  invoice");  // blank-led terms still search literally
  EXPECT_TRUE(matches.empty()) << "the leading blanks are part of the term";

  const auto found = findText(pdf, "invoice");
  ASSERT_EQ(found.size(), 2u);
  // Compare with the ink actually drawn: the box must hold it, with little to spare (the
  // glyphs' side bearings and the padding, well under 20 px at these sizes).
  const auto ink = measureContentBounds(pdf, {}, 800);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(found[i].page, static_cast<int>(i));
    const NormRect& box = found[i].box;
    ASSERT_TRUE(ink[i].has_value());
    const NormRect& drawn = *ink[i];
    // The second page's text is only the word; on the first, the ink runs on past it.
    EXPECT_LE(box.nx, drawn.nx);
    EXPECT_GE(box.ny + box.nh, drawn.ny + drawn.nh);
    EXPECT_LE(box.ny, drawn.ny);
    if (i == 1) {
      EXPECT_GE(box.nx + box.nw, drawn.nx + drawn.nw);
      EXPECT_LT(box.nw - drawn.nw, 20.0 / 800);
    } else {
      EXPECT_LT(box.nx + box.nw, drawn.nx + drawn.nw) << "\" 42\" lies outside the match";
    }
    EXPECT_LT(drawn.nx - box.nx, 20.0 / 800);
    EXPECT_LT(box.nh, 2 * drawn.nh);
  }
  // 50 pt from the left of a 300 pt page, less 2 px of padding at 800 px.
  EXPECT_NEAR(found[0].box.nx, (50 * 800.0 / 300 - 2) / 800, 1e-6);
}

TEST(FindText, BlankTermsDoNotOpenTheFile) {
  const std::string words = "not a pdf";
  const Bytes garbage(words.begin(), words.end());
  EXPECT_TRUE(findText(garbage, "").empty());
  EXPECT_TRUE(findText(garbage, " \t\n").empty());
  EXPECT_THROW(findText(garbage, "pdf"), Error);
}

}  // namespace
}  // namespace pv
