/*
 * Builds a PDF with a real form through qpdf, saves it to bytes and checks how many fields the
 * counter reports for it. The same count is then taken from documents that should give zero, one
 * with document-level extras and one with an owner password among them.
 */
#include <gtest/gtest.h>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/qpdf_document.h"
#include "pdf_fixtures.h"
#include "pv/forms.h"

namespace pv {
namespace {

// A one-page document whose form has a text field and a radio group of two buttons: the count
// is of fields a user fills, not of widgets.
Bytes formWithFields() {
  auto source = test::makePdf(1);
  auto pdf = test::parse(source);
  auto page = QPDFObjectHandle(pdf->getAllPages()[0]);
  auto text = pdf->makeIndirectObject(QPDFObjectHandle::parse(
      "<< /FT /Tx /T (name) /Type /Annot /Subtype /Widget /Rect [10 10 100 30] >>"));
  // The flags 49152 are 32768 + 16384, the radio and no-toggle-to-off bits of a button field.
  auto group = pdf->makeIndirectObject(QPDFObjectHandle::parse("<< /FT /Btn /Ff 49152 /T (choice) >>"));
  auto kids = QPDFObjectHandle::newArray();
  for (int i = 0; i < 2; ++i) {
    auto widget = pdf->makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /Widget /Rect [10 40 30 60] >>"));
    // The widgets carry no /T of their own, so through /Parent they belong to the group's field:
    // one text field and one group give 2, though the page has three widgets.
    widget.replaceKey("/Parent", group);
    kids.appendItem(widget);
  }
  group.replaceKey("/Kids", kids);
  auto annots = QPDFObjectHandle::newArray();
  annots.appendItem(text);
  for (auto& kid : kids.getArrayAsVector()) annots.appendItem(kid);
  page.replaceKey("/Annots", annots);
  auto fields = QPDFObjectHandle::newArray();
  fields.appendItem(text);
  fields.appendItem(group);
  auto form = QPDFObjectHandle::newDictionary();
  form.replaceKey("/Fields", fields);
  pdf->getRoot().replaceKey("/AcroForm", form);
  return pdf::save(*pdf);
}

TEST(Forms, CountsFillableFields) {
  EXPECT_EQ(countFormFields(formWithFields()), 2);
  EXPECT_EQ(countFormFields(test::makePdf(2)), 0);
  EXPECT_EQ(countFormFields(test::makePdf({.pages = {{"x"}}, .documentLevelExtras = true})), 0);
  EXPECT_EQ(countFormFields(test::makePdf({.pages = {{"x"}}, .ownerPassword = "o"})), 0);
}

}  // namespace
}  // namespace pv
