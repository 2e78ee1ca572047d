/*
 * Checks what a DocumentRenderer reports for finding one's way in a PDF: links, outline entries
 * and page label ranges. Most tests open the same three-page document, whose links and outline
 * entries are written out object by object, so expected positions can be worked out by hand from
 * its rectangles. Page indexes count from 0, and a target page of -1 means the entry leads to an
 * address instead. The label test builds its own documents, one for each form of the label tree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "pdf_fixtures.h"
#include "pv/bytes.h"
#include "pv/error.h"
#include "pv/render.h"

namespace pv {
namespace {

using test::pdfFromObjects;

// The renderer shares ownership of a copy of the bytes, so callers may pass a temporary that is
// gone once this returns.
std::unique_ptr<DocumentRenderer> openRenderer(const Bytes& pdf) {
  return DocumentRenderer::open(std::make_shared<const Bytes>(pdf));
}

// Three 200 x 400 pages; the second is turned by 90°. The first page links to the second by an
// explicit destination, to the third by a named one, and out by mailto:; the second page has
// one link near its unrotated bottom left corner. The outline has a chapter with a section
// below it and an entry that leads to a web address; the labels run i, ii, A-3.
Bytes linkedManual(const std::string& pageLabels) {
  // Position in the list is the object number, so inserting an entry would shift the references
  // after it: 3 to 5 are the pages, 6 the outline root, 7, 8 and 13 its entries, 9 the named
  // destinations, and 10 to 12 and 14 the links. New objects belong at the end.
  return pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R /Dests 9 0 R" + pageLabels + " >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 400] /Annots [10 0 R 11 0 R 12 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 400] /Rotate 90 /Annots [14 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 400] >>",
      "<< /Type /Outlines /First 7 0 R /Last 8 0 R /Count 2 >>",
      "<< /Title (Chapter) /Parent 6 0 R /Next 8 0 R /First 13 0 R /Last 13 0 R /Count 1"
      " /Dest [4 0 R /XYZ 0 400 0] >>",
      "<< /Title (Web) /Parent 6 0 R /Prev 7 0 R /A << /S /URI /URI (https://example.org/) >> >>",
      "<< /target [5 0 R /XYZ 0 100 0] >>",
      "<< /Type /Annot /Subtype /Link /Rect [20 300 120 340] /Dest [4 0 R /Fit] >>",
      "<< /Type /Annot /Subtype /Link /Rect [20 200 120 240] /Dest /target >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 200 40] /A << /S /URI /URI (mailto:a@example.org) >> >>",
      "<< /Title (Section) /Parent 7 0 R /Dest /target >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 100 50] /Dest [3 0 R /Fit] >>",
  });
}

const std::string kLabels =
    " /PageLabels << /Nums [0 << /S /r >> 2 << /S /D /P (A-) /St 3 >>] >>";

// Positions are fractions of the page, so the tolerance amounts to 0.04 points on a 400 point
// side, enough for floating-point rounding.
void expectRect(const NormRect& actual, const NormRect& expected) {
  EXPECT_NEAR(actual.nx, expected.nx, 1e-4);
  EXPECT_NEAR(actual.ny, expected.ny, 1e-4);
  EXPECT_NEAR(actual.nw, expected.nw, 1e-4);
  EXPECT_NEAR(actual.nh, expected.nh, 1e-4);
}

TEST(Navigation, LinksLeadToTheirPagesOrAddressesFromWhereThePageShowsThem) {
  auto renderer = openRenderer(linkedManual(kLabels));
  struct Case {
    int page;
    NormRect rect;
    int targetPage;
    std::string uri;
  };
  // PDF rectangles count up from the bottom, these fractions down from the top. For [20 300 120
  // 340] on the 200 x 400 page, nx is 20/200 = 0.1, ny (400 - 340)/400 = 0.15, nw 100/200 = 0.5
  // and nh 40/400 = 0.1. On the turned page, shown 400 x 200, the bottom left corner moves to the
  // top left and the sides swap: [0 0 100 50] becomes 50/400 = 0.125 wide and 100/200 = 0.5 high.
  const std::vector<Case> cases = {
      {0, {0.1, 0.15, 0.5, 0.1}, 1, ""},                    // explicit destination
      {0, {0.1, 0.4, 0.5, 0.1}, 2, ""},                     // named destination
      {0, {0, 0.9, 1, 0.1}, -1, "mailto:a@example.org"},    // external address
      {1, {0, 0, 0.125, 0.5}, 0, ""},                       // on a page turned by 90°
  };
  std::vector<std::vector<PageLink>> links = {renderer->links(0), renderer->links(1)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri + " from page " + std::to_string(c.page) + " to " +
                 std::to_string(c.targetPage));
    const auto& pageLinks = links[static_cast<std::size_t>(c.page)];
    // Links are matched by where they lead, so the test doesn't depend on the order in which the
    // renderer lists them. The size check after the loop catches surplus links on the first page.
    const auto found = std::find_if(pageLinks.begin(), pageLinks.end(), [&](const PageLink& l) {
      return l.targetPage == c.targetPage && l.uri == c.uri;
    });
    ASSERT_NE(found, pageLinks.end());
    expectRect(found->rect, c.rect);
  }
  EXPECT_EQ(links[0].size(), 3u);
  EXPECT_TRUE(renderer->links(2).empty());
}

TEST(Navigation, ANamedDestinationKeepsItsHeightOnTheTargetPage) {
  auto renderer = openRenderer(linkedManual(kLabels));
  const auto links = renderer->links(0);
  const auto named = std::find_if(links.begin(), links.end(),
                                  [](const PageLink& l) { return l.targetPage == 2; });
  ASSERT_NE(named, links.end());
  ASSERT_TRUE(named->targetY.has_value());
  EXPECT_NEAR(*named->targetY, 0.75, 1e-4);  // y 100 of 400, counted from the top
}

TEST(Navigation, LinksOfAPageOutsideTheDocumentAreRefused) {
  auto renderer = openRenderer(linkedManual(kLabels));
  // Valid indexes are 0 to 2, so 3 is the first one past the end.
  EXPECT_THROW(renderer->links(3), Error);
  EXPECT_THROW(renderer->links(-1), Error);
}

TEST(Navigation, TheOutlineComesInDocumentOrderWithDepthsAndResolvedPages) {
  auto renderer = openRenderer(linkedManual(kLabels));
  const auto outline = renderer->outline();
  // Children come straight after their parent: Section precedes Web although its object comes
  // later in the file. Its page 2 is found through the named destination. The size must be
  // asserted first, since the lines below index the list.
  ASSERT_EQ(outline.size(), 3u);
  EXPECT_EQ(outline[0].title, "Chapter");
  EXPECT_EQ(outline[0].depth, 0);
  EXPECT_EQ(outline[0].page, 1);
  EXPECT_EQ(outline[1].title, "Section");
  EXPECT_EQ(outline[1].depth, 1);
  EXPECT_EQ(outline[1].page, 2);
  EXPECT_EQ(outline[2].title, "Web");
  EXPECT_EQ(outline[2].depth, 0);
  EXPECT_EQ(outline[2].page, -1);
  EXPECT_EQ(outline[2].uri, "https://example.org/");
}

TEST(Navigation, PageLabelRangesAreReadAndDamagedOnesGiveNone) {
  struct Case {
    const char* name;
    std::string labels;
    std::vector<PageLabelRange> expected;
  };
  // Ranges come back sorted by start page even when the kids aren't. A range without /S has style
  // 0 and carries just its prefix, and a missing /St counts as 1. A start of 7 lies outside the
  // three pages and is left out, while a tree that contains itself must end with no ranges instead
  // of recursing forever.
  const std::vector<Case> cases = {
      {"roman then prefixed decimals", kLabels, {{0, 'r', "", 1}, {2, 'D', "A-", 3}}},
      {"none", "", {}},
      {"in kids, listed out of order",
       " /PageLabels << /Kids [<< /Nums [2 << /P (App) >>] >> << /Nums [0 << /S /A >>] >>] >>",
       {{0, 'A', "", 1}, {2, 0, "App", 1}}},
      {"a start past the last page is dropped",
       " /PageLabels << /Nums [0 << /S /D >> 7 << /S /R >>] >>", {{0, 'D', "", 1}}},
      {"a kids loop", " /PageLabels 15 0 R", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Object 15 lists itself as its own kid, for the loop case; the others ignore it.
    auto pdf = pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R" + c.labels + " >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 400] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 400] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 400] >>",
        "null", "null", "null", "null", "null", "null", "null", "null", "null",
        "<< /Kids [15 0 R] >>",
    });
    const auto ranges = openRenderer(pdf)->pageLabels();
    // Stops the test on a length mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(ranges.size(), c.expected.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      EXPECT_EQ(ranges[i].startPage, c.expected[i].startPage);
      EXPECT_EQ(ranges[i].style, c.expected[i].style);
      EXPECT_EQ(ranges[i].prefix, c.expected[i].prefix);
      EXPECT_EQ(ranges[i].firstNumber, c.expected[i].firstNumber);
    }
  }
}

}  // namespace
}  // namespace pv
