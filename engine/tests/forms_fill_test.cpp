/*
 * Checks reading, filling and flattening of form fields on one document that holds a field of each
 * kind used here. readFormFields gives a list of entries, a test edits it and hands it to
 * fillFormFields, and the new bytes are read again or passed on to flattenForm. Entries are
 * addressed by their position in the form's field list, so the order in formDocument() matters to
 * all the tests that index them.
 */
#include <gtest/gtest.h>
#include <qpdf/QPDFObjectHandle.hh>

#include "op_checks.h"
#include "pdf_fixtures.h"
#include "pv/forms.h"
#include "pv/text.h"

namespace pv {
namespace {

using test::parse;
using test::pdfFromObjects;

std::string stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Two pages, the second turned by 90°. Fields: a text field of at most 5 characters, a check
// box, a radio group of two buttons, a drop-down, and a signature field.
Bytes formDocument() {
  // This one small drawing, object 13, serves as the appearance of the buttons and of the
  // signature. The text field and the drop-down have none, so theirs must be made before they can
  // be drawn on the page.
  const std::string box = stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 10 10 re f");
  // Objects are numbered by position, and every reference in these strings depends on it. The
  // check box calls its ticked state /Sure, so code that assumed a fixed name would fail. The
  // radio group, object 7, holds the name and value, while its two kids hold only a place and a
  // state.
  return pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R 7 0 R 10 0 R 11 0 R] "
      "/DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 12 0 R >> >> >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R 6 0 R 8 0 R 9 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate 90 /Annots [10 0 R 11 0 R] >>",
      "<< /FT /Tx /T (name) /V (Ann) /MaxLen 5 /Subtype /Widget /Rect [100 700 300 720] /P 3 0 R /DA (/Helv 0 Tf 0 g) >>",
      "<< /FT /Btn /T (agree) /V /Off /AS /Off /Subtype /Widget /Rect [100 600 110 610] /P 3 0 R "
      "/AP << /N << /Sure 13 0 R /Off 13 0 R >> >> >>",
      "<< /FT /Btn /Ff 49152 /T (size) /V /M /Kids [8 0 R 9 0 R] >>",
      "<< /Parent 7 0 R /Subtype /Widget /Rect [100 500 110 510] /AS /Off /AP << /N << /S 13 0 R /Off 13 0 R >> >> >>",
      "<< /Parent 7 0 R /Subtype /Widget /Rect [120 500 130 510] /AS /M /AP << /N << /M 13 0 R /Off 13 0 R >> >> >>",
      "<< /FT /Ch /Ff 131072 /T (colour) /V (Blue) /Opt [(Red) [(b) (Blue)]] /Subtype /Widget "
      "/Rect [100 700 300 720] /P 4 0 R /DA (/Helv 0 Tf 0 g) >>",
      "<< /FT /Sig /T (signature) /Subtype /Widget /Rect [0 0 0 0] /P 4 0 R /AP << /N 13 0 R >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      box,
  });
}

// Spots are fractions of the displayed page from its top left. Unrotated, the top is (792 − 720) /
// 792 = 0.0909 and the left 100 / 612 = 0.1634. Turned by 90° the displayed width is 792, so the
// left becomes 700 / 792 = 0.8838 and width and height change places. A rotation of −270 must
// equal 90.
TEST(Forms, WidgetSpotsFollowTheDisplayedPage) {
  const std::array<double, 4> rect = {100, 700, 300, 720};
  const std::array<double, 4> letter = {0, 0, 612, 792};
  const struct {
    int rotation;
    NormRect expected;
  } cases[] = {
      {0, {0.1634, 0.0909, 0.3268, 0.0253}},
      {90, {0.8838, 0.1634, 0.0253, 0.3268}},
      {-270, {0.8838, 0.1634, 0.0253, 0.3268}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rotation);
    const auto spot = widgetSpot(rect, letter, c.rotation);
    EXPECT_NEAR(spot.nx, c.expected.nx, 1e-4);
    EXPECT_NEAR(spot.ny, c.expected.ny, 1e-4);
    EXPECT_NEAR(spot.nw, c.expected.nw, 1e-4);
    EXPECT_NEAR(spot.nh, c.expected.nh, 1e-4);
  }
  // A page box of zero width must give a zero width and not the result of a division by zero.
  const auto empty = widgetSpot(rect, {0, 0, 0, 792}, 0);
  EXPECT_EQ(empty.nw, 0);
}

TEST(Forms, FieldsAreReadWithTheirKindsValuesOptionsAndSpots) {
  const auto fields = readFormFields(formDocument());
  ASSERT_EQ(fields.size(), 5u);
  EXPECT_EQ(fields[0].name, "name");
  EXPECT_EQ(fields[0].kind, "text");
  EXPECT_EQ(fields[0].value, "Ann");
  ASSERT_EQ(fields[0].spots.size(), 1u);
  EXPECT_EQ(fields[0].spots[0].page, 0);
  EXPECT_EQ(fields[1].kind, "checkbox");
  EXPECT_FALSE(fields[1].checked);
  EXPECT_EQ(fields[2].kind, "choice");
  EXPECT_EQ(fields[2].value, "M");
  // Radio options come from the appearance states of the two buttons, with /Off left out. The
  // drop-down below lists the shown text of an export and text pair, so [(b) (Blue)] is read as
  // Blue.
  EXPECT_EQ(fields[2].options, (std::vector<std::string>{"S", "M"}));
  EXPECT_EQ(fields[2].spots.size(), 2u);
  EXPECT_EQ(fields[3].options, (std::vector<std::string>{"Red", "Blue"}));
  EXPECT_EQ(fields[3].value, "Blue");
  ASSERT_EQ(fields[3].spots.size(), 1u);
  EXPECT_EQ(fields[3].spots[0].page, 1);
  EXPECT_NEAR(fields[3].spots[0].rect.nx, 0.8838, 1e-4) << "turned with its page";
  EXPECT_EQ(fields[4].kind, "text") << "a signature is listed as text";
  EXPECT_TRUE(fields[4].spots.empty()) << "an empty rectangle shows nowhere";
}

// The edited list goes back whole, and entries that a field cannot take leave it as it was without
// failing the call. Six characters in a field limited to five are dropped rather than cut short,
// so Ann stays.
TEST(Forms, FillingWritesWhatEachFieldAcceptsAndSkipsTheRest) {
  auto entries = readFormFields(formDocument());
  entries[0].value = "123456";  // longer than the field's five characters
  entries[1].checked = true;
  entries[2].value = "S";
  entries[3].value = "";  // "—": keep the stored choice
  entries[4].value = "typed into a signature";
  const auto filled = fillFormFields(formDocument(), entries);
  const auto read = readFormFields(filled);
  EXPECT_EQ(read[0].value, "Ann");
  EXPECT_TRUE(read[1].checked);
  EXPECT_EQ(read[2].value, "S");
  EXPECT_EQ(read[3].value, "Blue");
  EXPECT_EQ(read[4].value, "");
  auto pdf = parse(filled);
  // Index 1 in the first page's /Annots is the check box. Its value and its appearance state must
  // both name /Sure, as a viewer draws the box from /AS.
  auto box = QPDFObjectHandle(pdf->getAllPages()[0]).getKey("/Annots").getArrayItem(1);
  EXPECT_EQ(box.getKey("/V").getName(), "/Sure");
  EXPECT_EQ(box.getKey("/AS").getName(), "/Sure");
  test::expectSound(filled);
}

TEST(Forms, FlatteningDrawsTheFieldsAndRemovesThem) {
  auto entries = readFormFields(formDocument());
  entries[1].checked = true;
  const auto result = flattenForm(fillFormFields(formDocument(), entries));
  EXPECT_EQ(result.fields, 5);
  EXPECT_EQ(countFormFields(result.bytes), 0);
  auto pdf = parse(result.bytes);
  EXPECT_FALSE(pdf->getRoot().hasKey("/AcroForm"));
  QPDFObjectHandle first = pdf->getAllPages()[0];
  EXPECT_EQ(first.getKey("/Annots").getArrayNItems(), 0);
  // The first page shows four widgets: the text field, the check box and both radio buttons. Each
  // needs a drawing of its own in the page's resources.
  EXPECT_GE(first.getKey("/Resources").getKey("/XObject").getKeys().size(), 4u);
  EXPECT_EQ(findText(result.bytes, "Ann").size(), 1u) << "the value stays visible";
  test::expectSound(result.bytes);

  // Zero fields is also the answer for a document without a form, so it means that nothing was
  // flattened and is not an error.
  EXPECT_EQ(flattenForm(test::makePdf(2)).fields, 0);
  // A widget with no appearance to draw makes the form one that cannot be flattened.
  const auto bare = pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
                                    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R] >>",
                                    "<< /FT /Btn /T (tick) /Subtype /Widget /Rect [0 0 10 10] >>"});
  EXPECT_EQ(flattenForm(bare).fields, 0);
}

}  // namespace
}  // namespace pv
