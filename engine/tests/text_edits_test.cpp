/*
 * Tests replacing words in a PDF, mostly from end to end: a small invoice page is laid out with
 * editLayout, a word of that layout is turned into a TextEditRecord, and applyTextEdits writes the
 * new file. The result is then laid out again, searched as text or drawn to pixels, and compared
 * with the layout from before the edit. Records name their font by its key in the layout, so the
 * fonts passed along come from the same layout as the words. The last tests cover the helpers on
 * their own: the choice of a readable colour, the choice of a standard font, and the two JSON
 * parsers.
 */
#include "pv/text_edits.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "decimal_comma_locale.h"
#include "font_fixtures.h"
#include "fonts/font_program.h"
#include "op_checks.h"
#include "ops/colour.h"
#include "pv/layout.h"
#include "pv/text.h"
#include "render/mupdf_renderer.h"

namespace pv {
namespace {

using test::FontSpec;
using test::kindOf;

// DejaVu Sans cut down to `characters`, as PDFs usually carry their fonts.
Bytes dejaVuSubset(std::u32string_view characters) {
  const Bytes full = test::readBytes(test::kDejaVuSans);
  const fonts::FontProgram program(full);
  const auto subset = fonts::subsetProgram(program, characters);
  EXPECT_TRUE(subset.has_value());
  // A failed subset has already been recorded as a test failure above. Empty bytes let the
  // function return, since ASSERT cannot be used where a value is returned.
  return subset ? subset->program : Bytes{};
}

// An invoice line in DejaVu Sans (the given program) and a line in Helvetica below it.
Bytes invoice(Bytes program, const std::string& colour = "0 0 0") {
  // `colour` is the three operands of `rg`, each from 0 to 1. The fill colour outlives ET, so the
  // Helvetica line is printed in it too.
  return test::pageWithFont(FontSpec{"/TrueType", "DejaVuSans", "/FontFile2", std::move(program)},
                            "BT /F1 14 Tf " + colour + " rg 72 700 Td (Invoice 2024-01-15) Tj ET\n"
                            "BT /F2 12 Tf 72 650 Td (Thank you) Tj ET");
}

// Finds the first word on the first page whose text is exactly `text`. If there is none, the test
// is marked as failed and an empty word is returned, so the caller's later checks run on blank
// values instead of crashing.
const LayoutWord& wordOf(const EditLayout& layout, const std::string& text) {
  for (const auto& word : layout.pages.at(0).words) {
    if (word.text == text) return word;
  }
  ADD_FAILURE() << "no word \"" << text << "\"";
  static const LayoutWord none;
  return none;
}

// Compares whole words, so "2025" is not found inside "2025-02-20". Unlike wordOf it records no
// failure, which lets tests assert that a word is gone.
bool hasWord(const EditLayout& layout, const std::string& text) {
  const auto& words = layout.pages.at(0).words;
  return std::any_of(words.begin(), words.end(), [&](const LayoutWord& w) { return w.text == text; });
}

// The record the editor saves for retyping `word` on page 0.
TextEditRecord retype(const LayoutWord& word, std::string text,
                      std::optional<std::string> bg = std::nullopt) {
  // `page` and `maxWidth` keep their defaults; tests that need others set them on the returned
  // record.
  TextEditRecord r;
  r.x0 = word.x0;
  r.x1 = word.x1;
  r.top = word.top;
  r.bottom = word.bottom;
  r.size = word.size;
  r.color = word.color;
  r.font = word.font;
  r.text = std::move(text);
  r.bg = std::move(bg);
  return r;
}

// Holds both layouts next to the result, so the references wordOf returns into them stay valid for
// as long as the test keeps this object.
struct Edited {
  EditLayout before;
  Bytes result;
  EditLayout after;
};

// Replaces one word and lays the page out before and after. The first layout must exist before the
// edit, because the record's box, colour and font key, and the font table, are all taken from it.
// An empty `text` deletes the word.
Edited edit(const Bytes& pdf, const std::string& word, std::string text,
            std::optional<std::string> bg = std::nullopt) {
  Edited out;
  out.before = editLayout(pdf);
  out.result =
      applyTextEdits(pdf, {retype(wordOf(out.before, word), std::move(text), std::move(bg))},
                     layoutFontsOf(out.before));
  test::expectSound(out.result);
  out.after = editLayout(out.result);
  return out;
}

TEST(ApplyTextEdits, TheNewWordIsReadBackAtTheOldOnesPlaceInASubsetOfItsOwnFont) {
  const Bytes full = test::readBytes(test::kDejaVuSans);
  const Edited e = edit(invoice(full), "2024-01-15", "2025-02-20");
  const LayoutWord& before = wordOf(e.before, "2024-01-15");
  const LayoutWord& after = wordOf(e.after, "2025-02-20");
  EXPECT_FALSE(hasWord(e.after, "2024-01-15"));
  EXPECT_TRUE(hasWord(e.after, "Invoice"));
  EXPECT_TRUE(hasWord(e.after, "Thank"));
  EXPECT_NEAR(after.x0, before.x0, 0.01);
  EXPECT_NEAR(after.size, before.size, 1e-3);
  EXPECT_NEAR(after.top, before.top, 0.01) << "back on the old baseline";
  EXPECT_NEAR(after.bottom, before.bottom, 0.01);
  // The program went in as a subset that a web view can load again, far smaller than the whole.
  const auto& font = e.after.fonts.at(after.font);
  // A subset font's name starts with a tag and a plus sign. The tag may be anything, so only the
  // part from the plus sign on is looked for.
  EXPECT_NE(after.font.find("+DejaVuSans"), std::string::npos) << after.font;
  ASSERT_TRUE(font.loadable);
  // At most a twentieth of the full program: the new word needs only a handful of its glyphs.
  EXPECT_LT(font.data.size(), full.size() / 20);
  const std::string text = extractText(e.result).fullText;
  EXPECT_NE(text.find("2025-02-20"), std::string::npos) << text;
  // Text that was merely painted over would still be extracted, so this shows that the old word
  // left the page's content.
  EXPECT_EQ(text.find("2024-01-15"), std::string::npos) << text;
}

TEST(ApplyTextEdits, TextTheProgramCannotShowIsDrawnInTheMatchingStandardFont) {
  // The subset has the digits and the letters of "Invoice", but neither "D" nor "u". "2025" could
  // be shown in it, yet it must come out in Helvetica too: the font is changed for the whole
  // replacement, not for single characters.
  const Edited e = edit(invoice(dejaVuSubset(U"Invoice 0123456789-")), "2024-01-15", "Due 2025");
  EXPECT_FALSE(hasWord(e.after, "2024-01-15"));
  const LayoutWord& due = wordOf(e.after, "Due");
  EXPECT_EQ(due.font, "Helvetica");
  EXPECT_FALSE(e.after.fonts.at(due.font).loadable);
  EXPECT_EQ(wordOf(e.after, "2025").font, "Helvetica");
  EXPECT_NE(extractText(e.result).fullText.find("Due 2025"), std::string::npos);
}

// Neither DejaVu Sans nor the standard Latin fonts have these ideographs, so there is no font left
// to fall back to and the call must throw instead of returning a file with gaps.
TEST(ApplyTextEdits, TextNoFontHereCanShowFailsTheWholeCall) {
  const Bytes pdf = invoice(test::readBytes(test::kDejaVuSans));
  const EditLayout layout = editLayout(pdf);
  std::string message;
  EXPECT_EQ(kindOf([&] {
              applyTextEdits(pdf, {retype(wordOf(layout, "2024-01-15"), "東京")},
                             layoutFontsOf(layout));
            },
                   &message),
            Error::Kind::InvalidArgument);
}

// The page drawn at four pixels per point.
class Drawn {
 public:
  explicit Drawn(const Bytes& pdf) : pdf_(pdf) {
    // Takes the page to be 612 points wide, which gives 2448 pixels. On a page of another width,
    // the points passed to at() and inked() would land on the wrong pixels.
    const int width = 612 * kScale;
    renderer_ = render::MupdfRenderer::open(nullptr, pdf_, width, std::nullopt);
    raster_ = renderer_->draw(0, width, std::nullopt);
  }
  // "#rrggbb" of the pixel at (x, y) points from the top left.
  std::string at(double x, double y) const {
    const auto& v = raster_.view;
    // Scales and truncates, so x = 100.5 reads column 402. Points off the page are clamped to its
    // nearest edge.
    const int px = std::clamp(static_cast<int>(x * kScale), 0, v.width - 1);
    const int py = std::clamp(static_cast<int>(y * kScale), 0, v.height - 1);
    // Rows are `stride` bytes apart, which may be more than three times the width, and each pixel
    // takes three bytes.
    const std::uint8_t* p = v.pixels + py * v.stride + px * 3;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "#";
    for (int i = 0; i < 3; ++i) {
      // The high half of the byte gives the first digit and the low half the second, so 204
      // becomes "cc".
      out += kDigits[p[i] >> 4];
      out += kDigits[p[i] & 15];
    }
    return out;
  }
  // Whether any pixel in the box (points) is darker than mid grey.
  bool inked(double x0, double y0, double x1, double y1) const {
    const auto& v = raster_.view;
    for (int py = static_cast<int>(y0 * kScale); py < static_cast<int>(y1 * kScale); ++py) {
      for (int px = static_cast<int>(x0 * kScale); px < static_cast<int>(x1 * kScale); ++px) {
        // Looks at the first channel only, which is enough for black text on a white page. Nothing
        // is clamped here, so the box must lie on the page.
        if (v.pixels[py * v.stride + px * 3] < 128) return true;
      }
    }
    return false;
  }

 private:
  static constexpr int kScale = 4;
  // Declared before the renderer that is opened on it, so it is destroyed after it.
  Bytes pdf_;
  std::unique_ptr<render::MupdfRenderer> renderer_;
  render::Raster raster_;
};

// The samples lie half a point inside and half a point outside the expected edge. That is two
// pixels on either side at this scale, so smoothing along the edge cannot change the colour read.
// The replacement is empty, so no new glyph can get in the way.
TEST(ApplyTextEdits, TheCoverReachesOnePointPastTheWordInItsBackground) {
  const Edited e = edit(invoice(test::readBytes(test::kDejaVuSans)), "2024-01-15", "", "#ffcc00");
  const LayoutWord& old = wordOf(e.before, "2024-01-15");
  EXPECT_FALSE(hasWord(e.after, "2024-01-15"));
  const Drawn page(e.result);
  const double middle = (old.top + old.bottom) / 2;
  EXPECT_EQ(page.at(old.x0 - 0.5, middle), "#ffcc00");
  EXPECT_EQ(page.at(old.x1 + 0.5, middle), "#ffcc00");
  EXPECT_EQ(page.at((old.x0 + old.x1) / 2, old.top - 0.5), "#ffcc00");
  EXPECT_EQ(page.at((old.x0 + old.x1) / 2, old.bottom + 0.5), "#ffcc00");
  EXPECT_EQ(page.at(old.x0 - 1.5, middle), "#ffffff");
  EXPECT_EQ(page.at(old.x1 + 1.5, middle), "#ffffff");
  EXPECT_EQ(page.at((old.x0 + old.x1) / 2, old.top - 1.5), "#ffffff");
  EXPECT_EQ(page.at((old.x0 + old.x1) / 2, old.bottom + 1.5), "#ffffff");
}

// The first record stretches over both words and the second deletes the word it took in. The
// deletion comes last in the list, so drawing each record completely before the next could lay its
// cover over the phrase. Covers must go down before text.
TEST(ApplyTextEdits, APhraseIsDrawnOverTheCoversOfEveryWordItTookIn) {
  const Bytes pdf = invoice(test::readBytes(test::kDejaVuSans));
  const EditLayout layout = editLayout(pdf);
  const LayoutWord& first = wordOf(layout, "Invoice");
  const LayoutWord& second = wordOf(layout, "2024-01-15");
  TextEditRecord phrase = retype(first, "Credit note 2024-01-15");
  phrase.x1 = second.x1;
  // The phrase may use the width from the start of the first word to the end of the second.
  phrase.maxWidth = second.x1 - first.x0;
  const Bytes result =
      applyTextEdits(pdf, {phrase, retype(second, "")}, layoutFontsOf(layout));
  const EditLayout after = editLayout(result);
  EXPECT_TRUE(hasWord(after, "Credit"));
  // The date occurs in the new phrase as well, so only "Invoice" can show that the old text is
  // gone.
  EXPECT_FALSE(hasWord(after, "Invoice"));
  // The old words are gone from the content, so ink inside the second word's box is the phrase.
  const Drawn page(result);
  EXPECT_TRUE(page.inked(second.x0, second.top, second.x1, second.bottom));
}

TEST(ApplyTextEdits, TheWordsColourStaysUnlessItWouldVanishIntoTheBackground) {
  struct Case {
    const char* printed;  // the word's colour as the page sets it
    const char* bg;
    const char* drawn;
  };
  // White or light grey on a light background would be lost and turns into the dark #111827, and
  // near-black on black turns white. Red on white and blue on yellow are readable and stay: 0.6 of
  // 255 is 153, or 99 in hex, hence #000099.
  const Case cases[] = {
      {"1 0 0", "#ffffff", "#ff0000"},
      {"1 1 1", "#ffffff", "#111827"},
      {"0.9 0.9 0.9", "#eeeeee", "#111827"},
      {"0.1 0.1 0.1", "#000000", "#ffffff"},
      {"0 0 0.6", "#ffcc00", "#000099"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.printed) + " on " + c.bg);
    const Edited e = edit(invoice(test::readBytes(test::kDejaVuSans), c.printed), "2024-01-15",
                          "2025-02-20", c.bg);
    // MuPDF reads colours back truncated to whole steps of 1/255.
    const auto seen = ops::parseHexColour(wordOf(e.after, "2025-02-20").color);
    const auto want = ops::parseHexColour(c.drawn);
    // Both colours are dereferenced below, so a failed parse has to end the test here.
    ASSERT_TRUE(seen && want);
    EXPECT_NEAR(seen->r, want->r, 1);
    EXPECT_NEAR(seen->g, want->g, 1);
    EXPECT_NEAR(seen->b, want->b, 1);
  }
}

// `pdf` with an object no edit touches, holding numbers a float cannot carry.
Bytes withExactNumbers(const Bytes& pdf) {
  QPDF doc;
  doc.processMemoryFile("fixture", reinterpret_cast<const char*>(pdf.data()), pdf.size());
  // Hung from the catalog because qpdf writes only objects that can be reached from the trailer.
  // The values have more digits than a float holds, and the last one is also beyond 32-bit
  // integers.
  doc.getRoot().replaceKey("/PieceInfo", doc.makeIndirectObject(QPDFObjectHandle::parse(
                                             "<< /Numbers [612.123456789 -0.000000123 5000000000] >>")));
  QPDFWriter writer(doc);
  // The writer needs its target before write(), and the buffer can be fetched only after it.
  writer.setOutputMemory();
  writer.write();
  auto buffer = writer.getBufferSharedPointer();
  return Bytes(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
}

TEST(ApplyTextEdits, ObjectsTheEditDoesNotTouchKeepTheirNumbersExactly) {
  const Bytes pdf = withExactNumbers(invoice(test::readBytes(test::kDejaVuSans)));
  const Edited e = edit(pdf, "2024-01-15", "2025-02-20");
  QPDF result;
  result.processMemoryFile("result", reinterpret_cast<const char*>(e.result.data()),
                           e.result.size());
  // qpdf keeps real numbers as they were written, so comparing the text catches a changed digit
  // that comparing doubles with a tolerance would miss.
  EXPECT_EQ(result.getRoot().getKey("/PieceInfo").getKey("/Numbers").unparse(),
            "[ 612.123456789 -0.000000123 5000000000 ]");
}

TEST(ApplyTextEdits, NumbersStayPdfNumbersUnderADecimalCommaLocale) {
  // The locale applies while this object lives, so laying out, editing and reading back all run
  // under it. A number formatted through it would come out as "13,5", which PDF does not read as
  // 13.5.
  const test::DecimalCommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << "no decimal-comma locale on this machine";
  const Bytes pdf = invoice(test::readBytes(test::kDejaVuSans));
  const EditLayout layout = editLayout(pdf);
  const LayoutWord& old = wordOf(layout, "2024-01-15");
  // A whole-number position could be written without any decimal separator, and the test would
  // then pass without proving anything.
  ASSERT_NE(old.x0, std::floor(old.x0)) << "the word should start at a fraction of a point";
  TextEditRecord r = retype(old, "2025-02-20");
  // Gives the font size a fraction too, so that it is put to the same test as the position.
  r.size = 13.5;
  const Bytes result = applyTextEdits(pdf, {r}, layoutFontsOf(layout));
  test::expectSound(result);
  const LayoutWord& drawn = wordOf(editLayout(result), "2025-02-20");
  EXPECT_NEAR(drawn.x0, old.x0, 0.01);
  EXPECT_NEAR(drawn.size, 13.5, 1e-3);
}

TEST(ApplyTextEdits, RecordsForMissingPagesAreSkippedAndBadValuesRefused) {
  const Bytes pdf = invoice(test::readBytes(test::kDejaVuSans));
  const EditLayout layout = editLayout(pdf);
  const auto fonts = layoutFontsOf(layout);
  TextEditRecord elsewhere = retype(wordOf(layout, "2024-01-15"), "x");
  // The invoice has one page, so this index points past the end. Such a record is passed over
  // without an error, and the document's text stays as it was.
  elsewhere.page = 3;
  const Bytes untouched = applyTextEdits(pdf, {elsewhere}, fonts);
  EXPECT_TRUE(hasWord(editLayout(untouched), "2024-01-15"));

  TextEditRecord badColour = retype(wordOf(layout, "2024-01-15"), "x", "#12345");
  TextEditRecord badSize = retype(wordOf(layout, "2024-01-15"), "x");
  badSize.size = 0;
  // Each bad record gets a call of its own, so that the refusal of one cannot hide that the other
  // was accepted. The colour has five hex digits, and a size of zero would draw nothing.
  for (const auto& r : {badColour, badSize}) {
    EXPECT_EQ(kindOf([&] { applyTextEdits(pdf, {r}, fonts); }), Error::Kind::InvalidArgument);
  }
}

// The same table holds the interface's own readableColour to these cases.
TEST(ReadableColour, MatchesTheSharedCases) {
  std::ifstream in(PV_TEST_DATA "/readable_colour_cases.json");
  for (const auto& c : nlohmann::json::parse(in)["cases"]) {
    // A null in the table stands for a word without a colour, which is passed on as an empty
    // optional.
    const std::optional<std::string> colour =
        c["colour"].is_null() ? std::nullopt : std::optional(c["colour"].get<std::string>());
    EXPECT_EQ(readableColour(colour, c["background"].get<std::string>()),
              c["expected"].get<std::string>())
        << c.dump();
  }
}

TEST(PickStandardFont, FollowsTheNameAndTheCssList) {
  struct Case {
    const char* name;
    const char* css;
    const char* expected;
  };
  // The name counts before the CSS list: SourceSansPro gives Helvetica despite a serif list, while
  // CMR10 says nothing about its family and follows the list. Bold and italic are read from the
  // name even when the family comes from the list, so Lato-Heavy with a Times list gives
  // Times-Bold. SemiBold, Black and Heavy count as bold, "Mono" outranks "Times", and with nothing
  // to go on the result is Helvetica.
  const Case cases[] = {
      {"ABCDEF+Calibri", "Arial, Helvetica, sans-serif", "Helvetica"},
      {"Arial-BoldMT", "", "Helvetica-Bold"},
      {"Verdana-Oblique", "", "Helvetica-Oblique"},
      {"Helvetica-BoldOblique", "", "Helvetica-BoldOblique"},
      {"Inter-SemiBoldItalic", "", "Helvetica-BoldOblique"},
      {"TimesNewRomanPSMT", "", "Times-Roman"},
      {"Georgia-Black", "", "Times-Bold"},
      {"EBGaramond-Italic", "", "Times-Italic"},
      {"Cambria", "", "Times-Roman"},
      {"CMR10", "\"Times New Roman\", Times, serif", "Times-Roman"},
      {"Lato-Heavy", "\"Times New Roman\", Times, serif", "Times-Bold"},
      {"SourceSansPro", "Georgia, serif", "Helvetica"},
      {"CourierNewPS-BoldItalicMT", "", "Courier-BoldOblique"},
      {"DejaVuSansMono", "", "Courier"},
      {"Whatever", "\"Courier New\", Courier, monospace", "Courier"},
      {"TimesMono-Bold", "", "Courier-Bold"},
      {"", "", "Helvetica"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(pickStandardFont(c.name, c.css), c.expected) << c.name << " / " << c.css;
  }
}

// The first record carries every field, with a null background that must read as absent. The
// second leaves out `maxWidth` and `bg`, which are optional.
TEST(ParseTextEditRecords, ReadsTheEditorsRecordsAndRefusesOthers) {
  const auto records = parseTextEditRecords(
      R"([{"page":1,"x0":10,"x1":50.5,"maxWidth":40.5,"top":20,"bottom":32,"size":12,)"
      R"("color":"#ff0000","font":"F","text":"Neu","bg":null},)"
      R"({"page":0,"x0":1,"x1":2,"top":3,"bottom":4,"size":5,"color":"#000","font":"G","text":""}])");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].page, 1);
  EXPECT_EQ(records[0].x1, 50.5);
  EXPECT_EQ(records[0].maxWidth, 40.5);
  EXPECT_EQ(records[0].color, "#ff0000");
  EXPECT_EQ(records[0].text, "Neu");
  EXPECT_FALSE(records[0].bg.has_value());
  EXPECT_FALSE(records[1].maxWidth.has_value());
  EXPECT_EQ(records[1].font, "G");
  // In turn: an object in place of the list, a list entry that is not an object, a record with
  // only a page, a fractional page number, and a coordinate given as a string.
  for (const char* bad : {"{}", "[1]", R"([{"page":0}])",
                          R"([{"page":0.5,"x0":1,"x1":2,"top":3,"bottom":4,"size":5,"font":"G","text":""}])",
                          R"([{"page":0,"x0":"1","x1":2,"top":3,"bottom":4,"size":5,"font":"G","text":""}])"}) {
    EXPECT_EQ(kindOf([&] { parseTextEditRecords(bad); }), Error::Kind::InvalidArgument) << bad;
  }
}

// Three entries, each with different fields missing. A has no `css` and takes its substitute list
// instead, and its `data` is base64. B claims to be loadable but brings no data, so the flag is
// dropped, and its substitute falls back to the Arial list. C keeps the `css` it was given.
TEST(ParseLayoutFonts, TakesTheLayoutsFontDescriptions) {
  const auto fonts = parseLayoutFonts(
      R"({"A":{"substitute":"\"Times New Roman\", Times, serif","loadable":true,"data":"AAEAAA==",)"
      R"("bold":true,"italic":false},"B":{"loadable":true},"C":{"css":"\"pv-1\", serif"}})");
  ASSERT_EQ(fonts.size(), 3u);
  EXPECT_TRUE(fonts.at("A").loadable);
  EXPECT_EQ(fonts.at("A").bytes, (Bytes{0, 1, 0, 0}));
  EXPECT_EQ(fonts.at("A").css, "\"Times New Roman\", Times, serif");
  EXPECT_TRUE(fonts.at("A").bold);
  EXPECT_FALSE(fonts.at("B").loadable) << "loadable without a program";
  EXPECT_EQ(fonts.at("B").substituteCss, "Arial, Helvetica, sans-serif");
  EXPECT_EQ(fonts.at("C").css, "\"pv-1\", serif");
  // The top level must be an object keyed by font, so even an empty list is refused.
  EXPECT_EQ(kindOf([] { parseLayoutFonts("[]"); }), Error::Kind::InvalidArgument);
}

}  // namespace
}  // namespace pv
