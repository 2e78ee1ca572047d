/*
 * Draws short texts in known fonts at known positions and checks the words, boxes, colours and
 * fonts that the edit layout reports. Positions are checked twice, against hand-computed values
 * and against MuPDF's own text search on the same bytes. Further tests follow the fonts: which
 * programs are handed over, which substitute is named, and how both appear in the JSON form. Words
 * refer to fonts by key, so a word's font has to be found in the layout's font map.
 */
#include "pv/layout.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "font_fixtures.h"
#include "mupdf/context.h"
#include "text/base64.h"

namespace pv {
namespace {

using test::FontSpec;
using test::pageWithFont;

// Returns the first word with exactly this text, or null. The pointer leads into the page's own
// vector, so the layout must outlive it.
const LayoutWord* findWord(const LayoutPage& page, const std::string& text) {
  const auto it = std::find_if(page.words.begin(), page.words.end(),
                               [&](const LayoutWord& w) { return w.text == text; });
  return it == page.words.end() ? nullptr : &*it;
}

// Where MuPDF's own search finds `needle` on the first page, through its ordinary structured
// text of the whole page: the box around the hit's quads (from the font's ascent to its descent).
std::optional<fz_rect> mupdfHit(const Bytes& pdf, const char* needle) {
  // MuPDF reports errors by jumping out of fz_try, so page and document are dropped in fz_always,
  // which runs on success and on failure. An error then counts as no hit, and the caller sees an
  // empty optional, as it does when the document cannot be opened.
  fz_context* ctx = mupdf::threadContext();
  pdf_document* doc = mupdf::openPdfBytes(ctx, pdf);
  if (doc == nullptr) return std::nullopt;
  fz_stext_page* text = nullptr;
  fz_quad quads[8];
  int hits = 0;
  fz_try(ctx) {
    text = fz_new_stext_page_from_page_number(ctx, &doc->super, 0, nullptr);
    hits = fz_search_stext_page(ctx, text, needle, nullptr, quads, 8);
  }
  fz_always(ctx) {
    fz_drop_stext_page(ctx, text);
    pdf_drop_document(ctx, doc);
  }
  fz_catch(ctx) { hits = 0; }
  if (hits == 0) return std::nullopt;
  // The quads of all hits are joined into one box, so the needle should occur only once on the
  // page.
  fz_rect box = fz_rect_from_quad(quads[0]);
  for (int i = 1; i < hits; ++i) box = fz_union_rect(box, fz_rect_from_quad(quads[i]));
  return box;
}

struct PlacementCase {
  const char* name;
  std::string boxes;
  std::string content;
  const char* word;
  double x0;        // expected left edge on the page as shown
  double baseline;  // expected baseline, from the top of the page as shown
  double width;     // page as shown
  double height;
  const char* hidden;  // text on the page that must not be listed (turned against the page)
};

// Expected values are page coordinates moved to the top left of the visible page. Upright: 792 −
// 700 = 92. Cropped: x is 150 − 100 = 50 and the baseline 700 − 600 = 100. With /Rotate 90 the
// shown x is the page's y and the distance from the top is the page's x, so (300, 100) lands at
// 100 across and 300 down.
TEST(EditLayout, WordsSitWhereTheViewerShowsThemAndWhereMupdfFindsThem) {
  const PlacementCase cases[] = {
      {"upright", "/MediaBox [0 0 612 792]", "BT /F2 20 Tf 72 700 Td (Hello world) Tj ET", "Hello",
       72, 92, 612, 792, nullptr},
      {"cropped", "/MediaBox [0 0 612 792] /CropBox [100 100 500 700]",
       "BT /F2 20 Tf 150 600 Td (Cropped) Tj ET", "Cropped", 50, 100, 400, 600, nullptr},
      {"turned a quarter", "/MediaBox [0 0 612 792] /Rotate 90",
       "BT /F2 20 Tf 0 1 -1 0 300 100 Tm (Turned) Tj ET BT /F2 12 Tf 50 50 Td (Sideways) Tj ET",
       "Turned", 100, 300, 792, 612, "Sideways"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes pdf = pageWithFont(FontSpec{"/Type1", "Helvetica", nullptr}, c.content, c.boxes);
    const EditLayout layout = editLayout(pdf);
    ASSERT_EQ(layout.pages.size(), 1u);
    const LayoutPage& page = layout.pages[0];
    EXPECT_NEAR(page.width, c.width, 1e-3);
    EXPECT_NEAR(page.height, c.height, 1e-3);
    const LayoutWord* word = findWord(page, c.word);
    ASSERT_NE(word, nullptr);
    EXPECT_NEAR(word->x0, c.x0, 0.01);
    EXPECT_NEAR(word->size, 20, 1e-3);
    // The top is where retyped text puts it back on this baseline; the bottom holds descenders.
    EXPECT_NEAR(word->top, c.baseline - 0.82 * word->size, 0.01);
    // At size 20 the bottom must lie between 1 and 8 points below the baseline, a loose range,
    // because the exact value is compared with MuPDF's box further down. The top has no such
    // comparison, as it follows from the baseline and not from the font's ascent.
    EXPECT_GT(word->bottom - c.baseline, 0.05 * word->size);
    EXPECT_LT(word->bottom - c.baseline, 0.4 * word->size);
    const auto hit = mupdfHit(pdf, c.word);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(word->x0, hit->x0, 0.01);
    EXPECT_NEAR(word->x1, hit->x1, 0.01);
    EXPECT_NEAR(word->bottom, hit->y1, 0.01);
    if (c.hidden != nullptr) {
      EXPECT_EQ(findWord(page, c.hidden), nullptr);
    }
  }
}

// Two lines in two fonts must come out as five words from top to bottom and left to right. The
// double space after "Paid" must not produce an empty word, and the blue part 0.6 becomes 153,
// which is 99 in hex.
TEST(EditLayout, WordsComeInReadingOrderWithTheirSizeColourAndFont) {
  const Bytes pdf = pageWithFont(
      FontSpec{"/TrueType", "DejaVuSans", "/FontFile2", test::readBytes(test::kDejaVuSans)},
      "BT /F2 20 Tf 1 0 0 rg 72 700 Td (Total: 12.50) Tj ET\n"
      "BT /F1 12 Tf 0 0 0.6 rg 72 650 Td (Paid  in full) Tj ET");
  const EditLayout layout = editLayout(pdf);
  struct Expected {
    const char* text;
    double size;
    const char* color;
    const char* font;
  };
  const Expected expected[] = {{"Total:", 20, "#ff0000", "Helvetica"},
                               {"12.50", 20, "#ff0000", "Helvetica"},
                               {"Paid", 12, "#000099", "DejaVuSans"},
                               {"in", 12, "#000099", "DejaVuSans"},
                               {"full", 12, "#000099", "DejaVuSans"}};
  const auto& words = layout.pages.at(0).words;
  ASSERT_EQ(words.size(), std::size(expected));
  for (std::size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(words[i].text, expected[i].text);
    EXPECT_NEAR(words[i].size, expected[i].size, 1e-3);
    EXPECT_EQ(words[i].color, expected[i].color);
    EXPECT_EQ(words[i].font, expected[i].font);
    EXPECT_EQ(layout.fonts.count(words[i].font), 1u);
    // Only neighbours on the same line have an order in x; "Paid" starts a new line and goes back
    // to the left edge.
    if (i > 0 && words[i].top == words[i - 1].top) {
      EXPECT_GT(words[i].x0, words[i - 1].x1);
    }
  }
}

// Each case draws one word in the font under test and follows that word's key into the font map. A
// program that is not TrueType or OpenType is reported with empty data, just like a font that is
// not embedded, and the web view is left with the substitute list and the bold flag.
TEST(EditLayout, OnlyTrueTypeAndOpenTypeProgramsAreOfferedToTheWebView) {
  struct Case {
    const char* name;
    FontSpec font;
    bool loadable;
    const char* substitute;
    bool bold;
  };
  const Case cases[] = {
      {"embedded TrueType",
       {"/TrueType", "DejaVuSans", "/FontFile2", test::readBytes(test::kDejaVuSans)},
       true,
       "Arial, Helvetica, sans-serif",
       false},
      {"embedded Type 1",
       {"/Type1", "NimbusRoman-Regular", "/FontFile", test::readBytes(test::kNimbusRoman)},
       false,
       "\"Times New Roman\", Times, serif",
       false},
      {"standard font, not embedded",
       {"/Type1", "Courier-Bold", nullptr},
       false,
       "\"Courier New\", Courier, monospace",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes pdf = pageWithFont(c.font, "BT /F1 14 Tf 72 700 Td (Sample) Tj ET");
    const EditLayout layout = editLayout(pdf);
    ASSERT_EQ(layout.pages.at(0).words.size(), 1u);
    const std::string& key = layout.pages[0].words[0].font;
    const LayoutFontDescription& font = layout.fonts.at(key);
    EXPECT_EQ(font.loadable, c.loadable);
    EXPECT_EQ(font.data, c.loadable ? c.font.program : Bytes{});
    EXPECT_EQ(font.substitute, c.substitute);
    EXPECT_EQ(font.bold, c.bold);
    EXPECT_FALSE(font.italic);

    const auto json = nlohmann::json::parse(editLayoutJson(layout));
    EXPECT_EQ(json["pages"][0]["words"][0]["text"], "Sample");
    EXPECT_EQ(json["pages"][0]["words"][0]["font"], key);
    const auto& entry = json["fonts"][key];
    EXPECT_EQ(entry["loadable"], c.loadable);
    EXPECT_EQ(entry["substitute"], c.substitute);
    // The JSON leaves the data key out altogether when there is nothing to load; when present, it
    // decodes from base64 to the very bytes that were embedded.
    EXPECT_EQ(entry.contains("data"), c.loadable);
    if (c.loadable) {
      EXPECT_EQ(text::decodeBase64(entry["data"].get<std::string>()), c.font.program);
    }
  }
}

// The page still gets its entry, but its font resources are not listed, because no word uses them.
TEST(EditLayout, APageWithoutTextHasNoWords) {
  const EditLayout layout =
      editLayout(pageWithFont(FontSpec{"/Type1", "Helvetica", nullptr}, "0 0 1 rg 10 10 100 100 re f"));
  ASSERT_EQ(layout.pages.size(), 1u);
  EXPECT_TRUE(layout.pages[0].words.empty());
  EXPECT_TRUE(layout.fonts.empty());
}

}  // namespace
}  // namespace pv
