/*
 * Checks cropping from its arithmetic up to whole documents. The first tests feed numbers to
 * isNoopCrop and cropPageBox, and the later ones pass a PDF and a function that returns a
 * rectangle for a page index to cropPages, then read the boxes back. Rectangles are fractions of
 * the page as displayed, measured from its top left corner, while PDF boxes are in points from the
 * bottom left of the unrotated page, so most expected values come from flipping or swapping axes.
 */
#include <gtest/gtest.h>
#include <qpdf/QPDFObjectHandle.hh>

#include <cmath>
#include <string>
#include <vector>

#include "decimal_comma_locale.h"
#include "op_checks.h"
#include "pdf_fixtures.h"
#include "pv/crop.h"
#include "pv/error.h"
#include "pv/version.h"

namespace pv {
namespace {

using test::expectSound;
using test::kindOf;
using test::parse;

// Returns as many values as the array holds, so that expectBox can report an array that does not
// have four entries.
std::vector<double> boxOf(QPDFObjectHandle box) {
  std::vector<double> values;
  for (int i = 0; i < box.getArrayNItems(); ++i)
    values.push_back(box.getArrayItem(i).getNumericValue());
  return values;
}

void expectBox(const std::vector<double>& got, const std::vector<double>& want) {
  // The assertion returns from this helper only and the calling test goes on. It also stops the
  // loop from reading past the end of a shorter got.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << "entry " << i;
}

std::vector<double> values(const PageBox& box) { return {box.x0, box.y0, box.x1, box.y1}; }

// One page per entry of `pages`, each a dictionary body without /Type, /Parent and /Contents.
Bytes pagesPdf(const std::vector<std::string>& pages, const std::string& treeExtra = "") {
  // Object numbers follow the order of this vector, so the first page is object 3 and its content
  // object 4, the next 5 and 6. treeExtra lands in the page tree node, from which pages inherit
  // boxes and rotation they do not set themselves.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (const auto& page : pages) {
    kids += std::to_string(objects.size() + 1) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R " + page + " /Contents " +
                      std::to_string(objects.size() + 2) + " 0 R >>");
    // The length of 15 includes the newline after f, and the second newline only separates the
    // data from endstream. Changing the content means changing the length by hand.
    objects.push_back("<< /Length 15 >>\nstream\n0 0 10 10 re f\n\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " " +
               treeExtra + " >>";
  return test::pdfFromObjects(objects);
}

// The pairs sit on both sides of each limit. An offset of 0.001 with a side of 0.999 still counts
// as the whole page, but 0.0011 or 0.998 does not; a side of 0.0199 is too thin to crop to, while
// 0.02 is accepted.
TEST(Crop, NoopRectanglesCoverThePageOrAreTooThin) {
  struct Case {
    NormRect rect;
    bool noop;
  };
  const Case cases[] = {
      {{0, 0, 1, 1}, true},
      {{0.001, 0.001, 0.999, 0.999}, true},
      {{0.0011, 0, 1, 1}, false},
      {{0, 0, 0.998, 1}, false},
      {{0.1, 0.1, 0.0199, 0.5}, true},
      {{0.1, 0.1, 0.5, 0.0199}, true},
      {{0.1, 0.1, 0.02, 0.02}, false},
      {{0.06, 0.06, 0.88, 0.88}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isNoopCrop(c.rect), c.noop)
        << c.rect.nx << " " << c.rect.ny << " " << c.rect.nw << " " << c.rect.nh;
  }
}

TEST(Crop, DisplayedRectangleMapsOntoTheUnrotatedBox) {
  const PageBox letter{0, 0, 612, 792};
  const NormRect rect{0.1, 0.2, 0.5, 0.5};  // L 0.1, R 0.6, T 0.2, D 0.7
  struct Case {
    const char* name;
    CropPage page;
    NormRect rect;
    std::vector<double> box;
  };
  // At 0°, x runs from 0.1 × 612 = 61.2 to 0.6 × 612 = 367.2, and y is flipped: (1 − 0.7) × 792 =
  // 237.6 to (1 − 0.2) × 792 = 633.6. At 90° the displayed top is the page's left side, so x comes
  // from T and D (0.2 × 612 = 122.4) and y from L and R (0.1 × 792 = 79.2). Clamping applies to
  // the edges, not to the origin and size: a top of −0.1 with height 0.6 ends at 0.5, giving y
  // from 396.
  const Case cases[] = {
      {"rotate 0", {letter, 0}, rect, {61.2, 237.6, 367.2, 633.6}},
      {"rotate 90", {letter, 90}, rect, {122.4, 79.2, 428.4, 475.2}},
      {"rotate 180", {letter, 180}, rect, {244.8, 158.4, 550.8, 554.4}},
      {"rotate 270", {letter, 270}, rect, {183.6, 316.8, 489.6, 712.8}},
      {"rotate -90 is 270", {letter, -90}, rect, {183.6, 316.8, 489.6, 712.8}},
      {"rotate 450 is 90", {letter, 450}, rect, {122.4, 79.2, 428.4, 475.2}},
      {"other angles as 0", {letter, 45}, rect, {61.2, 237.6, 367.2, 633.6}},
      {"offset box", {{100, 50, 300, 250}, 0}, {0.25, 0.25, 0.5, 0.5}, {150, 100, 250, 200}},
      {"corners in any order",
       {{300, 250, 100, 50}, 0},
       {0.25, 0.25, 0.5, 0.5},
       {150, 100, 250, 200}},
      {"edges clamped to the page", {letter, 0}, {-0.2, -0.1, 1.5, 0.6}, {0, 396, 612, 792}},
      {"edges past the right and bottom", {letter, 0}, {0.5, 0.5, 0.7, 0.7}, {306, 0, 612, 396}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectBox(values(cropPageBox(c.page, c.rect)), c.box);
  }
}

// The pages differ in one respect each: plain, rotated, given a rectangle that changes nothing,
// and without a CropBox but with a TrimBox. Only /CropBox may change, so the other boxes, the
// rotation and the content are compared with the source.
TEST(Crop, CropBoxesAreWrittenAndEverythingElseStays) {
  const auto source = pagesPdf({
      "/MediaBox [0 0 612 792] /CropBox [0 0 612 792]",
      "/MediaBox [0 0 612 792] /CropBox [0 0 612 792] /Rotate 90",
      "/MediaBox [0 0 612 792]",
      "/MediaBox [0 0 612 792] /TrimBox [10 10 600 780]",
  });
  const NormRect rect{0.1, 0.2, 0.5, 0.5};
  const auto result = cropPages(source, [&](int i) -> std::optional<NormRect> {
    // The index counts pages from zero, so this is the third page. It has no CropBox in the source
    // and must not gain one equal to its MediaBox.
    if (i == 2) return NormRect{0, 0, 1, 1};  // the whole page: left alone
    return rect;
  });
  auto pdf = parse(result);
  const auto& pages = pdf->getAllPages();
  ASSERT_EQ(pages.size(), 4u);
  expectBox(boxOf(QPDFObjectHandle(pages[0]).getKey("/CropBox")), {61.2, 237.6, 367.2, 633.6});
  expectBox(boxOf(QPDFObjectHandle(pages[1]).getKey("/CropBox")), {122.4, 79.2, 428.4, 475.2});
  EXPECT_FALSE(QPDFObjectHandle(pages[2]).hasKey("/CropBox"));
  // No CropBox: the MediaBox is the starting point.
  expectBox(boxOf(QPDFObjectHandle(pages[3]).getKey("/CropBox")), {61.2, 237.6, 367.2, 633.6});
  for (QPDFObjectHandle page : pages) {
    expectBox(boxOf(page.getKey("/MediaBox")), {0, 0, 612, 792});
    EXPECT_EQ(test::streamText(page.getKey("/Contents")), "0 0 10 10 re f\n");
  }
  expectBox(boxOf(QPDFObjectHandle(pages[3]).getKey("/TrimBox")), {10, 10, 600, 780});
  EXPECT_EQ(QPDFObjectHandle(pages[1]).getKey("/Rotate").getIntValue(), 90);
  auto info = pdf->getTrailer().getKey("/Info");
  EXPECT_EQ(info.getKey("/Producer").getUTF8Value(), pv::kProductAndVersion);
  expectSound(result);
}

// The second rectangle is relative to the page as already cropped. The first crop gives x from
// 61.2 with a width of 489.6, and the second starts at 61.2 + 0.1 × 489.6 = 110.16.
TEST(Crop, ASecondCropNarrowsTheFirst) {
  const auto source = pagesPdf({"/MediaBox [0 0 612 792]"});
  const NormRect margin{0.1, 0.1, 0.8, 0.8};
  const auto every = [&](int) -> std::optional<NormRect> { return margin; };
  const auto twice = cropPages(cropPages(source, every), every);
  auto pdf = parse(twice);
  // 0.64 of each side, centred.
  expectBox(boxOf(QPDFObjectHandle(pdf->getAllPages()[0]).getKey("/CropBox")),
            {110.16, 142.56, 501.84, 649.44});
}

// The first page takes everything from the tree, so its rectangle is turned by 90° within 306 ×
// 396: x from 0.2 × 306 = 61.2, y from 0.1 × 396 = 39.6. The second page's own /Rotate 0 overrides
// the inherited 90, giving x from 0.1 × 306 = 30.6.
TEST(Crop, InheritedBoxAndRotationCount) {
  const auto source =
      pagesPdf({"", "/Rotate 0"}, "/MediaBox [0 0 612 792] /CropBox [0 0 306 396] /Rotate 90");
  const auto result = cropPages(source, [](int) {
    return std::optional<NormRect>(NormRect{0.1, 0.2, 0.5, 0.5});
  });
  auto pdf = parse(result);
  expectBox(boxOf(QPDFObjectHandle(pdf->getAllPages()[0]).getKey("/CropBox")),
            {61.2, 39.6, 214.2, 237.6});
  expectBox(boxOf(QPDFObjectHandle(pdf->getAllPages()[1]).getKey("/CropBox")),
            {30.6, 118.8, 183.6, 316.8});
  expectSound(result);
}

TEST(Crop, FractionalBoxesAreReadAndWrittenWholeUnderADecimalCommaLocale) {
  // Declared outside the block so that it outlives the locale object, whose destructor restores
  // the old locale before the result is parsed.
  Bytes result;
  {
    test::DecimalCommaLocale locale;
    if (!locale.active()) GTEST_SKIP() << "no decimal-comma locale on this machine (de_DE.UTF-8)";
    // Read through the C library under a decimal comma, 612.5 would be 612 and 0.5 would be 0.
    result = cropPages(pagesPdf({"/MediaBox [0.5 0.25 612.5 792.75]"}), [](int) {
      return std::optional<NormRect>(NormRect{0.1, 0.2, 0.5, 0.5});
    });
  }
  // Checked under the test's own locale, whose reading of numbers is not on trial.
  auto pdf = parse(result);
  QPDFObjectHandle page = pdf->getAllPages().at(0);
  // x: 0.5 + (0.1…0.6) × 612; y: 0.25 + (0.3…0.8) × 792.5.
  expectBox(boxOf(page.getKey("/CropBox")), {61.7, 238, 367.7, 634.25});
  expectSound(result);
}

// Cropping refuses even a document that has only an owner password, which compression accepts. A
// rectangle with a NaN is an invalid argument, while a page with no MediaBox of its own or
// inherited counts as a document that cannot be read.
TEST(Crop, BadInputsRaiseTheirKind) {
  const auto plain = pagesPdf({"/MediaBox [0 0 100 100]"});
  const auto encrypted = test::makePdf({.pages = {{"x"}}, .ownerPassword = "owner"});
  const auto rect = [](int) { return std::optional<NormRect>(NormRect{0.1, 0.1, 0.5, 0.5}); };
  EXPECT_EQ(kindOf([&] { cropPages(encrypted, rect); }), Error::Kind::Encrypted);
  EXPECT_EQ(kindOf([&] {
              cropPages(plain, [](int) {
                return std::optional<NormRect>(NormRect{std::nan(""), 0, 0.5, 0.5});
              });
            }),
            Error::Kind::InvalidArgument);
  const std::string junk = "%PDF-1.7 junk";
  EXPECT_EQ(kindOf([&] { cropPages(Bytes(junk.begin(), junk.end()), rect); }), Error::Kind::Parse);
  const auto noBox = test::pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                           "<< /Type /Page /Parent 2 0 R >>"});
  EXPECT_EQ(kindOf([&] { cropPages(noBox, rect); }), Error::Kind::Parse);
  // Pages given no rectangle, and an empty rectangle function, leave the document as it was.
  auto untouched = parse(cropPages(plain, {}));
  EXPECT_FALSE(QPDFObjectHandle(untouched->getAllPages()[0]).hasKey("/CropBox"));
}

}  // namespace
}  // namespace pv
