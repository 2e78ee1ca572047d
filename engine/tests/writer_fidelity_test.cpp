// The page operations copy what the user chose, exactly: no bytes from outside a stream, no
// number changed, each page once, nothing more than the pages need, and the document's own
// structure kept where the result is the same document.
#include <gtest/gtest.h>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFXRefEntry.hh>

#include <functional>
#include <string>

#include "op_checks.h"
#include "pdf_fixtures.h"
#include "pv/assembly.h"
#include "pv/error.h"
#include "pv/render.h"

namespace pv {
namespace {

using test::expectSound;
using test::kindOf;
using test::pageMarkers;
using test::parse;
using test::pdfFromObjects;

// `length` is written as given and need not match `data`, so a test can build a stream that
// misstates its size.
std::string stream(const std::string& data, long long length) {
  return "<< /Length " + std::to_string(length) + " >>\nstream\n" + data + "\nendstream";
}

std::string page(const std::string& extra, int contents) {
  return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents " +
         std::to_string(contents) + " 0 R " + extra + " >>";
}

bool contains(const Bytes& bytes, const std::string& text) {
  return std::string(bytes.begin(), bytes.end()).find(text) != std::string::npos;
}

// Every way a page operation can write a document, each expected to keep page 1 of `source`.
struct Operation {
  const char* name;
  std::function<Bytes(const Bytes&)> run;
};
// A rebuildPages entry holds the input's index, the page's index in it and the degrees to turn.
// Pages not listed are dropped, so "rotate one" keeps just the first two pages, and a source used
// with this table needs at least two.
const Operation kOperations[] = {
    {"merge", [](const Bytes& pdf) { return mergePdfs({pdf}); }},
    {"extract", [](const Bytes& pdf) { return extractPages(pdf, {0}); }},
    {"reverse", [](const Bytes& pdf) { return reversePages(pdf); }},
    {"rotate all", [](const Bytes& pdf) { return rotateAllPages(pdf, 90); }},
    {"rotate one", [](const Bytes& pdf) { return rebuildPages({pdf}, {{0, 0, 90}, {0, 1, 0}}); }},
};

// Page one's 14-byte stream claims a /Length of 16, 54 and 11. The first ends inside the endstream
// keyword, the second 30 bytes past it, and the third cuts off " ET". Page one must still show its
// own marker and nothing else.
TEST(WriterFidelity, AStreamIsCopiedForItsOwnBytesWhateverItsLengthSays) {
  const std::string first = "BT (one) Tj ET";
  const std::string second = "BT (SECRET page two) Tj ET";
  for (const long long length : {static_cast<long long>(first.size()) + 2,
                                 static_cast<long long>(first.size()) + 40,
                                 static_cast<long long>(first.size()) - 3}) {
    SCOPED_TRACE(length);
    // Objects are numbered by their place in this list, from 1: the pages are 3 and 4, their
    // streams 5 and 6.
    const auto source = pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                        page("", 5), page("", 6), stream(first, length),
                                        stream(second, static_cast<long long>(second.size()))});
    const auto result = extractPages(source, {0});
    EXPECT_FALSE(contains(result, "SECRET")) << "page two's bytes leaked into page one";
    EXPECT_FALSE(contains(result, "trailer")) << "the source's tail leaked into the copy";
    auto pdf = parse(result);
    EXPECT_EQ(pageMarkers(*pdf), (std::vector<std::string>{"one"}));
    expectSound(result);
  }
}

// The integers lie outside the signed 32-bit range and the reals have nine decimals, so a trip
// through an int or a six-decimal rounding shows: -0.000000123 would become zero.
TEST(WriterFidelity, NumbersComeOutAsTheyWereWritten) {
  const auto source = pdfFromObjects(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
       page("/Big 5000000000 /Small -3000000000 /GPTS [612.123456789 -0.000000123]", 5),
       page("", 5), stream("BT (one) Tj ET", 14)});
  for (const auto& op : kOperations) {
    SCOPED_TRACE(op.name);
    const auto result = op.run(source);
    auto pdf = parse(result);
    QPDFObjectHandle first;
    // Reversing moves this page to the end, so it is found by its /Big key and not by position.
    for (QPDFObjectHandle p : pdf->getAllPages()) {
      if (p.hasKey("/Big")) first = p;
    }
    ASSERT_TRUE(first.isDictionary());
    EXPECT_EQ(first.getKey("/Big").unparse(), "5000000000");
    EXPECT_EQ(first.getKey("/Small").unparse(), "-3000000000");
    EXPECT_EQ(first.getKey("/GPTS").getArrayItem(0).getRealValue(), "612.123456789");
    EXPECT_EQ(first.getKey("/GPTS").getArrayItem(1).getRealValue(), "-0.000000123");
    expectSound(result);
  }
}

// Both /Kids entries name object 3. Turning it once per listing would give 180 instead of 90. /X
// points at object 8000000, which does not exist.
TEST(WriterFidelity, APageListedTwiceTurnsOnceAndADanglingReferenceCostsNothing) {
  const auto source = pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>",
                                      page("/X 8000000 0 R", 4), stream("BT (one) Tj ET", 14)});
  const auto result = rotateAllPages(source, 90);
  auto pdf = parse(result);
  for (QPDFObjectHandle p : pdf->getAllPages()) EXPECT_EQ(p.getKey("/Rotate").getIntValue(), 90);
  // The source has four objects. A writer that reserved numbers up to 8000000 for the dangling
  // reference would end with a /Size of 8000001, which these two bounds catch.
  EXPECT_LT(result.size(), 2000u);
  EXPECT_LT(pdf->getTrailer().getKey("/Size").getIntValue(), 20);
  expectSound(result);
}

// Object 3 is a page because the tree lists it, whatever its keys say. It must come out with /Type
// added and the node keys gone. The signature, object 5, is reached through the page's widget,
// object 6.
TEST(WriterFidelity, PagesAreLeavesAndSignaturesStayOutOfObjectStreams) {
  const auto source = pdfFromObjects(
      {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] /SigFlags 3 >> >>",
       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       // No /Type, and /Kids and /Count as if it were a node: still a page.
       "<< /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 4 0 R /Kids [] /Count 0 /Annots [6 0 R] >>",
       stream("BT (one) Tj ET", 14), "<< /Type /Sig /ByteRange [0 10 20 10] /Contents <00ff> >>",
       "<< /FT /Sig /T (sig) /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R /V 5 0 R /X 99 0 R >>"});
  for (const auto& result : {rotateAllPages(source, 90), extractPages(source, {0})}) {
    auto pdf = parse(result);
    QPDFObjectHandle only = pdf->getAllPages().at(0);
    EXPECT_TRUE(only.getKey("/Type").isNameAndEquals("/Page"));
    EXPECT_FALSE(only.hasKey("/Kids"));
    EXPECT_FALSE(only.hasKey("/Count"));
    auto signature = only.getKey("/Annots").getArrayItem(0).getKey("/V");
    ASSERT_TRUE(signature.isDictionary());
    // Type 1 is an object at its own file offset, type 2 one packed in an object stream. A
    // /ByteRange counts bytes of the file, and a packed object has no plain bytes there. at()
    // throws if the signature was written inline, since a direct object has no table entry.
    EXPECT_EQ(pdf->getXRefTable().at(signature.getObjGen()).getType(), 1) << "an object of its own";
    expectSound(result);
  }
}

// Three pages whose middle entry is `middle` in /Kids.
Bytes treeWithOddEntry(const std::string& middle, const std::vector<std::string>& extra = {}) {
  // Objects 1 to 6 are fixed, so the first of `extra` is object 7. The real pages differ in size,
  // 200 by 300 and 400 by 500, which shows where a blank page took its size from.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R " + middle + " 4 0 R] /Count 3 >>",
      page("", 5), "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 500] /Contents 6 0 R >>",
      stream("BT (first) Tj ET", 16), stream("BT (last) Tj ET", 15)};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return pdfFromObjects(objects);
}

// The odd entry is a direct null, then a reference to the integer 42, then a reference to no
// object. Skipping it would move the last page from index 2 to 1, and viewer and operations could
// disagree on page numbers.
TEST(WriterFidelity, AnEntryThatIsNotAPageDictionaryIsABlankPageEverywhere) {
  for (const auto& source : {treeWithOddEntry("null"), treeWithOddEntry("7 0 R", {"42"}),
                             treeWithOddEntry("99 0 R")}) {
    EXPECT_EQ(countPages(source), 3);
    const auto renderer = DocumentRenderer::open(std::make_shared<const Bytes>(source), 100);
    ASSERT_EQ(renderer->meta().size(), 3u);
    // Page 3 is the same page in the viewer and in the operations.
    EXPECT_EQ(pageMarkers(*parse(extractPages(source, {2}))), (std::vector<std::string>{"last"}));
    const auto reversed = reversePages(source);
    auto pdf = parse(reversed);
    ASSERT_EQ(pdf->getAllPages().size(), 3u);
    QPDFObjectHandle blank = pdf->getAllPages()[1];
    EXPECT_EQ(blank.getKey("/MediaBox").unparseResolved(), "[ 0 0 200 300 ]") << "the document's size";
    expectSound(reversed);
  }
}

// The root lists node 3 three times and node 3 lists page 4 twice: six listings of one real page,
// while /Count claims 4000001. Counting and opening must both fail with Parse.
TEST(WriterFidelity, ATreeThatReachesANodeTwiceIsRefusedByViewerAndOperations) {
  // A shared subtree with a broken startxref: repair finds the objects, and the tree would
  // claim pages that are not there.
  const std::string text =
      "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R 3 0 R 3 0 R] /Count 4000001 >> endobj\n"
      "3 0 obj << /Type /Pages /Kids [4 0 R 4 0 R] /Count 2000000 >> endobj\n"
      "4 0 obj << /Type /Page /MediaBox [0 0 10 10] >> endobj\n"
      "trailer << /Root 1 0 R >>\nstartxref\n999999\n%%EOF\n";
  const Bytes source(text.begin(), text.end());
  EXPECT_EQ(kindOf([&] { countPages(source); }), Error::Kind::Parse);
  EXPECT_EQ(kindOf([&] { DocumentRenderer::open(std::make_shared<const Bytes>(source), 100); }),
            Error::Kind::Parse);
}

// These entries hang off the catalog and the trailer, not off the pages, so copying pages alone
// into a new file would lose them. "rotate one" lists all three pages here, because a page left
// out is deleted, as "delete one" does with index 1.
TEST(WriterFidelity, OperationsOnTheSameDocumentKeepItsStructure) {
  test::DocumentSpec spec{.pages = {{"a"}, {"b"}, {"c"}}, .documentLevelExtras = true};
  const auto source = test::makePdf(spec);
  const Operation same[] = {
      {"reverse", [](const Bytes& pdf) { return reversePages(pdf); }},
      {"rotate one", [](const Bytes& pdf) { return rebuildPages({pdf}, {{0, 0, 0}, {0, 1, 90}, {0, 2, 0}}); }},
      {"delete one", [](const Bytes& pdf) { return rebuildPages({pdf}, {{0, 0, 0}, {0, 2, 0}}); }},
  };
  for (const auto& op : same) {
    SCOPED_TRACE(op.name);
    const auto result = op.run(source);
    auto pdf = parse(result);
    for (const char* key : {"/Outlines", "/AcroForm", "/Names", "/Metadata"}) {
      EXPECT_TRUE(pdf->getRoot().hasKey(key)) << key;
    }
    EXPECT_EQ(pdf->getTrailer().getKey("/Info").getKey("/Title").getUTF8Value(), "Quarterly report");
    expectSound(result);
  }
}

// Both links, one with /Dest and one with a /GoTo action, name "target", which the catalog maps to
// page two. The copy must hold an explicit destination whose first item is the copied page itself,
// not a second copy of it.
TEST(WriterFidelity, CopiedLinksToNamedDestinationsPointAtTheCopiedPage) {
  const auto source = pdfFromObjects(
      {"<< /Type /Catalog /Pages 2 0 R /Names << /Dests << /Names [(target) [4 0 R /XYZ 0 300 0]] >> >> >>",
       "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", page("/Annots [6 0 R 7 0 R]", 5),
       page("", 5), stream("BT (one) Tj ET", 14),
       "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest (target) >>",
       "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /GoTo /D (target) >> >>"});
  {
    auto pdf = parse(extractPages(source, {0, 1}));
    QPDFObjectHandle first = pdf->getAllPages()[0];
    const auto target = pdf->getAllPages()[1].getObjGen();
    auto annots = first.getKey("/Annots");
    EXPECT_EQ(annots.getArrayItem(0).getKey("/Dest").getArrayItem(0).getObjGen(), target);
    EXPECT_EQ(annots.getArrayItem(1).getKey("/A").getKey("/D").getArrayItem(0).getObjGen(), target);
  }
  // Page two is left behind, so both links must lose their destination.
  auto pdf = parse(extractPages(source, {0}));
  auto annots = QPDFObjectHandle(pdf->getAllPages()[0]).getKey("/Annots");
  EXPECT_FALSE(annots.getArrayItem(0).hasKey("/Dest"));
  EXPECT_FALSE(annots.getArrayItem(1).hasKey("/A"));
}

// Page one uses layer 6, which is off by default, and page two uses layer 7. Extracting page one
// must bring layer 6 alone, still listed under /OFF.
TEST(WriterFidelity, HiddenLayersStayHiddenInCopiedPages) {
  const auto source = pdfFromObjects(
      {"<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [6 0 R 7 0 R] /D << /OFF [6 0 R] >> >> >>",
       "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
       page("/Resources << /Properties << /Hidden 6 0 R >> >>", 5),
       page("/Resources << /Properties << /Other 7 0 R >> >>", 5),
       stream("/OC /Hidden BDC BT (secret) Tj ET EMC", 38), "<< /Type /OCG /Name (hidden) >>",
       "<< /Type /OCG /Name (other) >>"});
  auto pdf = parse(extractPages(source, {0}));
  auto properties = pdf->getRoot().getKey("/OCProperties");
  ASSERT_TRUE(properties.isDictionary());
  const auto hidden = QPDFObjectHandle(pdf->getAllPages()[0]).getKey("/Resources").getKey("/Properties").getKey("/Hidden");
  ASSERT_EQ(properties.getKey("/OCGs").getArrayNItems(), 1) << "only the layers the pages use";
  // /OFF must name the very object the page's /Properties names; with a separate copy there, the
  // page's own layer would show.
  EXPECT_EQ(properties.getKey("/D").getKey("/OFF").getArrayItem(0).getObjGen(), hidden.getObjGen());
}


// Each page has one field, which is also its widget. Page two goes by being left out of the list,
// and its field must leave both /Fields and the file.
TEST(WriterFidelity, DeletingAPageTakesItsFormFieldsAlong) {
  const auto source = pdfFromObjects(
      {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R 7 0 R] >> >>",
       "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", page("/Annots [6 0 R]", 5),
       page("/Annots [7 0 R]", 5), stream("BT (one) Tj ET", 14),
       "<< /FT /Tx /T (kept) /Subtype /Widget /Rect [0 0 10 10] /P 3 0 R >>",
       "<< /FT /Tx /T (gone) /Subtype /Widget /Rect [0 0 10 10] /P 4 0 R >>"});
  const auto result = rebuildPages({source}, {{0, 0, 0}});
  auto pdf = parse(result);
  auto fields = pdf->getRoot().getKey("/AcroForm").getKey("/Fields");
  EXPECT_EQ(fields.getArrayItem(0).getKey("/T").getUTF8Value(), "kept");
  // qpdf reads an index past the end as null, so this holds whether the entry was removed or now
  // leads to nothing.
  EXPECT_TRUE(fields.getArrayItem(1).isNull());
  for (auto& object : pdf->getAllObjects()) {
    EXPECT_FALSE(object.isDictionary() && object.getKey("/T").isString() &&
                 object.getKey("/T").getUTF8Value() == "gone");
  }
  expectSound(result);
}


// Objects 3 to 10 are the pages, 11 their shared content and 12 their shared annotation.
TEST(WriterFidelity, ARepairHalfwayThroughKeepsEveryPage) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int i = 0; i < 8; ++i) {
    kids += std::to_string(3 + i) + " 0 R ";
    // Each page leads to the damaged object, found only once the pages are being written.
    objects.push_back(page("/Annots [12 0 R]", 11));
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 8 >>";
  objects.push_back(stream("BT (one) Tj ET", 14));
  objects.push_back("<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] >>");
  auto source = pdfFromObjects(objects);
  // Object 12's entry in the cross-reference table points into the middle of object 11.
  std::string text(source.begin(), source.end());
  // The last in-use entry belongs to object 12, the highest number. The ten digits before this
  // match are its offset.
  const auto entry = text.rfind(" 00000 n \n");
  // Steps back over the two digits of "11" to reach the object's first byte.
  const auto offset = text.find(" 0 obj", text.find("11 0 obj")) - 2;
  // Padding to ten digits keeps the entry's width: an offset of 900 becomes 920, written
  // 0000000920. No byte moves, so the other offsets stay right.
  text.replace(entry - 10, 10, std::string(10 - std::to_string(offset + 20).size(), '0') + std::to_string(offset + 20));
  source.assign(text.begin(), text.end());
  for (const auto& op : kOperations) {
    SCOPED_TRACE(op.name);
    const auto result = op.run(source);
    const std::string name = op.name;
    EXPECT_EQ(countPages(result), name == "extract" ? 1 : name == "rotate one" ? 2 : 8);
    expectSound(result);
  }
}

}  // namespace
}  // namespace pv
