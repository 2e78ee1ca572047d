/*
 * Builds small PDFs in memory, runs the page assembly calls on them and parses the results again
 * with qpdf to check page order, page attributes, document data and file structure. Pages are told
 * apart by marker strings in their content, so a wrong order or a lost content stream shows up as
 * a wrong marker list. Two ways of working are held against each other: calls that copy pages into
 * a new document, and rotateAllPages, which keeps the document around its pages. The last tests
 * run the page list parsing and splitting against cases read from a JSON file.
 */
#include <gtest/gtest.h>
#include <qpdf/QPDFObjectHandle.hh>

#include <fstream>
#include <nlohmann/json.hpp>

#include "pdf_fixtures.h"
#include "pv/assembly.h"
#include "pv/error.h"
#include "pv/page_lists.h"
#include "pv/version.h"

namespace pv {
namespace {

using test::makePdf;
using test::pageMarkers;
using test::parse;

// The names are searched for in the raw bytes, which works because the dictionary in front of a
// compressed stream is itself stored as plain text. The checks are EXPECTs, so one failure does
// not hide the others.
void expectSound(const Bytes& result) {
  std::string report;
  EXPECT_TRUE(test::passesQpdfCheck(result, &report)) << report;
  const std::string text(result.begin(), result.end());
  EXPECT_NE(text.find("/ObjStm"), std::string::npos) << "objects go into object streams";
  EXPECT_NE(text.find("/XRef"), std::string::npos) << "with a cross-reference stream";
}

// Catches pv::Error alone; another exception type leaves the helper and fails the test through
// GoogleTest. When nothing is raised the failure is already recorded, and Internal is returned
// merely because a value is needed; no test here expects that kind.
Error::Kind kindOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Error& error) {
    return error.kind();
  }
  ADD_FAILURE() << "no pv::Error raised";
  return Error::Kind::Internal;
}

TEST(Assembly, MergeExtractReverseKeepTheAskedOrder) {
  const auto a = makePdf(2, "a");
  const auto b = makePdf(3, "b");
  struct Case {
    const char* name;
    Bytes result;
    std::vector<std::string> markers;
  };
  // Page indices count from 0 while markers count from 1, so {2, 0, 2} asks for b3, b1 and b3
  // again: a repeated index yields another copy. The rebuild triples are source, page and added
  // turn, so {1, 1, 90} is b2 turned by 90.
  const Case cases[] = {
      {"merge", mergePdfs({a, b}), {"a1", "a2", "b1", "b2", "b3"}},
      {"extract", extractPages(b, {2, 0, 2}), {"b3", "b1", "b3"}},
      {"reverse", reversePages(b), {"b3", "b2", "b1"}},
      {"rebuild", rebuildPages({a, b}, {{1, 1, 0}, {0, 0, 0}, {1, 1, 90}}), {"b2", "a1", "b2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = parse(c.result);
    EXPECT_EQ(pageMarkers(*result), c.markers);
    expectSound(c.result);
  }
  // The same input given twice counts twice: 2 + 3 + 2 pages.
  EXPECT_EQ(countPages(mergePdfs({a, b, a})), 7);
}

TEST(Assembly, CopiedPagesCarryInheritedAttributesAndLeaveDocumentDataBehind) {
  test::DocumentSpec spec{.pages = {{"one", 300, 400}, {"two", 300, 400}},
                          .inheritAttributes = true,
                          .treeRotate = 90,
                          .documentLevelExtras = true};
  const auto result = extractPages(makePdf(spec), {1});
  auto pdf = parse(result);
  const auto& pages = pdf->getAllPages();
  ASSERT_EQ(pages.size(), 1u);
  QPDFObjectHandle page = pages[0];
  // getKey looks at the page's own dictionary and does not climb the page tree, so these checks
  // pass only if the inherited values were written onto the copied page.
  EXPECT_TRUE(page.getKey("/Resources").isDictionary());
  EXPECT_EQ(page.getKey("/MediaBox").unparseResolved(), "[ 0 0 300 400 ]");
  EXPECT_EQ(page.getKey("/Rotate").getIntValue(), 90);
  // Its parent is the new document's own page tree; nothing of the source tree came along.
  EXPECT_EQ(page.getKey("/Parent").getObjGen(), pdf->getRoot().getKey("/Pages").getObjGen());
  int pageObjects = 0, treeObjects = 0;
  // Walks every object in the file rather than the page list, since a source page or tree node
  // dragged along by a reference would not appear among the pages.
  for (auto& object : pdf->getAllObjects()) {
    if (!object.isDictionary()) continue;
    pageObjects += object.getKey("/Type").isNameAndEquals("/Page");
    treeObjects += object.getKey("/Type").isNameAndEquals("/Pages");
  }
  EXPECT_EQ(pageObjects, 1);
  EXPECT_EQ(treeObjects, 1);
  auto root = pdf->getRoot();
  for (const char* key : {"/Outlines", "/AcroForm", "/Names", "/Metadata"}) {
    EXPECT_FALSE(root.hasKey(key)) << key;
  }
  auto info = pdf->getTrailer().getKey("/Info");
  EXPECT_FALSE(info.hasKey("/Title"));
  EXPECT_EQ(info.getKey("/Producer").getUTF8Value(), pv::kProductAndVersion);
  EXPECT_EQ(info.getKey("/Creator").getUTF8Value(), pv::kProductAndVersion);
  EXPECT_TRUE(info.getKey("/ModDate").isString());
  // The time of saving is not known to the test, so the two dates are compared with each other: a
  // new document is created and modified at the same moment.
  EXPECT_EQ(info.getKey("/CreationDate").getStringValue(), info.getKey("/ModDate").getStringValue());
  expectSound(result);
}

TEST(Assembly, RotationIsAddedWithTheSignOfTheSum) {
  EXPECT_EQ(addRotation(-90, 0), -90);
  EXPECT_EQ(addRotation(270, 90), 0);
  EXPECT_EQ(addRotation(-90, 270), 180);
  // -270 - 180 is -450; taking off a full turn leaves -90, not 270.
  EXPECT_EQ(addRotation(-270, -180), -90);

  test::DocumentSpec spec{.pages = {{"r270", 200, 300, 270}, {"rminus", 200, 300, -90}, {"plain"}}};
  const auto source = makePdf(spec);
  // The same page twice with different turns: each copy starts from the source's rotation.
  const auto rebuilt = rebuildPages({source}, {{0, 0, 90}, {0, 1, 0}, {0, 2, 270}, {0, 2, 90}});
  auto pdf = parse(rebuilt);
  std::vector<long long> rotations;
  for (QPDFObjectHandle page : pdf->getAllPages()) {
    // A missing /Rotate counts as 0, so the check holds whether a zero turn is written out or left
    // off.
    rotations.push_back(page.hasKey("/Rotate") ? page.getKey("/Rotate").getIntValue() : 0);
  }
  // 270 + 90 comes round to 0, -90 + 0 stays negative, and the two copies of the unrotated page
  // get 270 and 90 independently.
  EXPECT_EQ(rotations, (std::vector<long long>{0, -90, 270, 90}));
  expectSound(rebuilt);

  // Page "a" has no rotation of its own and takes the tree's 90, giving 180 after the turn; page
  // "b" overrides the tree with 180 and ends at 270.
  test::DocumentSpec inherited{.pages = {{"a"}, {"b", 200, 300, 180}}, .treeRotate = 90};
  auto turned = parse(rotateAllPages(makePdf(inherited), 90));
  EXPECT_EQ(QPDFObjectHandle(turned->getAllPages()[0]).getKey("/Rotate").getIntValue(), 180);
  EXPECT_EQ(QPDFObjectHandle(turned->getAllPages()[1]).getKey("/Rotate").getIntValue(), 270);
}

TEST(Assembly, RotateAllPagesChangesTheDocumentInPlace) {
  test::DocumentSpec spec{.pages = {{"a"}, {"b"}}, .documentLevelExtras = true};
  const auto result = rotateAllPages(makePdf(spec), 180);
  auto pdf = parse(result);
  // Unlike extracted pages, a document rotated in place keeps its outlines, title, creator and
  // creation date; of the info entries checked here, Producer alone is replaced.
  EXPECT_TRUE(pdf->getRoot().hasKey("/Outlines"));
  auto info = pdf->getTrailer().getKey("/Info");
  EXPECT_EQ(info.getKey("/Title").getUTF8Value(), "Quarterly report");
  EXPECT_EQ(info.getKey("/Creator").getUTF8Value(), "Some editor");
  EXPECT_EQ(info.getKey("/CreationDate").getStringValue(), "D:20200101000000Z");
  EXPECT_EQ(info.getKey("/Producer").getUTF8Value(), pv::kProductAndVersion);
  expectSound(result);
  EXPECT_EQ(kindOf([&] { rotateAllPages(makePdf(1), 45); }), Error::Kind::InvalidArgument);
}

TEST(Assembly, EncryptedInputsStrictRefusesLenientKeepsTheEncryption) {
  const auto ownerOnly = makePdf({.pages = {{"x1"}, {"x2"}}, .ownerPassword = "owner"});
  const auto needsPassword =
      makePdf({.pages = {{"y"}}, .userPassword = "user", .ownerPassword = "owner"});

  // A file with just an owner password is refused by countPages and mergePdfs, although it opens
  // without a password. reversePages accepts that file below, but still refuses one that needs a
  // user password to open.
  EXPECT_EQ(kindOf([&] { countPages(ownerOnly); }), Error::Kind::Encrypted);
  EXPECT_EQ(kindOf([&] { mergePdfs({makePdf(1), ownerOnly}); }), Error::Kind::Encrypted);
  EXPECT_EQ(kindOf([&] { reversePages(needsPassword); }), Error::Kind::Encrypted);

  const auto reversed = reversePages(ownerOnly);
  auto pdf = parse(reversed);
  // The result must stay encrypted, and still open here without a password being given.
  EXPECT_TRUE(pdf->isEncrypted());
  EXPECT_EQ(pageMarkers(*pdf), (std::vector<std::string>{"x2", "x1"}));
  std::string report;
  EXPECT_TRUE(test::passesQpdfCheck(reversed, &report)) << report;
}

TEST(Assembly, BadInputsRaiseTheirKind) {
  const auto three = makePdf(3);
  const std::string text = "not a pdf at all";
  const Bytes garbage(text.begin(), text.end());
  EXPECT_EQ(kindOf([&] { countPages(garbage); }), Error::Kind::Parse);
  // Three pages have the indices 0 to 2, so 3 is the first one out of range. The rebuild case
  // below fails on its source index instead: 1, with a single source given.
  EXPECT_EQ(kindOf([&] { extractPages(three, {3}); }), Error::Kind::InvalidArgument);
  EXPECT_EQ(kindOf([&] { extractPages(three, {-1}); }), Error::Kind::InvalidArgument);
  EXPECT_EQ(kindOf([&] { rebuildPages({three}, {{1, 0, 0}}); }), Error::Kind::InvalidArgument);
}

TEST(Assembly, ADocumentWithoutPagesIsSavedWithOneBlankPage) {
  // An empty page list is not an error, even though the source has pages; the result holds one
  // page instead of none.
  const auto result = extractPages(makePdf(2), {});
  EXPECT_EQ(countPages(result), 1);
  expectSound(result);
}

// Three pages; the first has a link to the third. `extra` objects follow as 7, 8, …
Bytes linkedPages(const std::string& actionOfLink, const std::vector<std::string>& extra = {}) {
  // An object's number is its place in this list, counted from 1: the pages are 3, 4 and 5 and the
  // link is 6. Inserting an entry would shift the numbers that the references are written with.
  // The caller's text goes unchanged into the link's dictionary.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Annots [6 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /P 3 0 R /Dest [5 0 R /Fit] " +
          actionOfLink + " >>"};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return test::pdfFromObjects(objects);
}

TEST(Assembly, ReferencesToPagesLeadToTheirCopyOrReadAsNull) {
  const auto source = linkedPages("");
  {
    // Page index 2 becomes the second page of the result, so /Dest has to name that copy, and /P
    // the copy of the page holding the link.
    auto pdf = parse(extractPages(source, {0, 2}));
    const auto& pages = pdf->getAllPages();
    ASSERT_EQ(pages.size(), 2u);
    auto link = QPDFObjectHandle(pages[0]).getKey("/Annots").getArrayItem(0);
    EXPECT_EQ(link.getKey("/P").getObjGen(), pages[0].getObjGen());
    EXPECT_EQ(link.getKey("/Dest").getArrayItem(0).getObjGen(), pages[1].getObjGen());
  }
  // The linked page is left out: the link must not drag it in.
  const auto alone = extractPages(source, {0});
  auto pdf = parse(alone);
  auto link = QPDFObjectHandle(pdf->getAllPages()[0]).getKey("/Annots").getArrayItem(0);
  // The array keeps its place for the page and just that element reads as null, so the link itself
  // survives.
  EXPECT_TRUE(link.getKey("/Dest").getArrayItem(0).isNull());
  int pageObjects = 0;
  for (auto& object : pdf->getAllObjects()) {
    pageObjects += object.isDictionary() && object.getKey("/Type").isNameAndEquals("/Page");
  }
  EXPECT_EQ(pageObjects, 1);
  expectSound(alone);
}

TEST(Assembly, LongChainsCopyWholeAndHostileNestingEndsInASoundFile) {
  // 20,000 actions, each leading to the next: copied without walking the chain on the stack.
  constexpr int kChain = 20000;
  std::vector<std::string> chain;
  for (int i = 0; i < kChain; ++i) {
    // Entry i becomes object 7 + i, so its /Next names 8 + i: the first action, object 7, leads to
    // object 8. The last entry has no /Next and ends the chain.
    chain.push_back("<< /S /Named /N /NextPage" +
                    (i + 1 < kChain ? " /Next " + std::to_string(8 + i) + " 0 R" : std::string()) +
                    " >>");
  }
  const auto source = linkedPages("/A 7 0 R", chain);
  for (const auto& result : {extractPages(source, {0}), rotateAllPages(source, 90)}) {
    auto pdf = parse(result);
    auto action = QPDFObjectHandle(pdf->getAllPages()[0]).getKey("/Annots").getArrayItem(0).getKey("/A");
    int length = 0;
    // A missing /Next reads as null, which is no dictionary and stops the loop; a chain cut short
    // anywhere gives a smaller count.
    for (; action.isDictionary(); action = action.getKey("/Next")) ++length;
    EXPECT_EQ(length, kChain);
  }

  // Nesting MuPDF will not read makes it repair the file halfway through the job, which frees
  // every object read until then; the job must still end in a sound file.
  std::string deep;
  for (int i = 0; i < 600; ++i) deep += "[";
  deep += "0";
  for (int i = 0; i < 600; ++i) deep += "]";
  const auto nested = linkedPages("/Deep 7 0 R", {deep});
  for (const auto& result : {extractPages(nested, {0, 2}), rotateAllPages(nested, 90)}) {
    // One bound serves both results: the extraction asks for two pages, while the rotation starts
    // from three.
    EXPECT_GE(countPages(result), 2);
    expectSound(result);
  }
}

TEST(Assembly, RotatingInPlaceKeepsObjectsOfAnyGeneration) {
  // Files updated in place number reused objects with a higher generation.
  const auto source = test::pdfFromObjects(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 4 2 R >>",
       "<< /Length 17 >>\nstream\nBT (kept) Tj ET\n\nendstream"},
      {0, 0, 0, 2});
  const auto result = rotateAllPages(source, 90);
  auto pdf = parse(result);
  // The content stream is object 4 of generation 2, and the page refers to it as "4 2 R". If
  // saving lost the generation or failed to follow it, the page would have no content and the
  // marker would be missing.
  EXPECT_EQ(pageMarkers(*pdf), (std::vector<std::string>{"kept"}));
  EXPECT_EQ(QPDFObjectHandle(pdf->getAllPages()[0]).getKey("/Rotate").getIntValue(), 90);
  expectSound(result);
}

class PageListTable : public ::testing::Test {
 protected:
  static nlohmann::json cases() {
    // The folder comes from a macro joined to the file name at compile time. A file that cannot be
    // opened makes the JSON parser throw, so missing data fails the test instead of passing with
    // no cases.
    std::ifstream in(PV_TEST_DATA "/page_list_cases.json");
    return nlohmann::json::parse(in);
  }
};

TEST_F(PageListTable, PlanSplitMatchesTheSharedCases) {
  // Looked up with at(), which throws for a mode name not listed here, so a new mode in the data
  // cannot be skipped silently.
  const std::map<std::string, SplitMode> modes = {
      {"ranges", SplitMode::Ranges}, {"every", SplitMode::Every}, {"each", SplitMode::Each}};
  for (const auto& c : cases()["planSplit"]) {
    const auto parts = planSplit(modes.at(c["mode"]), c["count"], c["text"].get<std::string>(),
                                 c["perFile"].get<double>());
    std::vector<std::pair<std::string, std::vector<int>>> got;
    // Parts are reduced to label and indices so that they compare directly with the JSON pairs;
    // the order of the parts counts too.
    for (const auto& part : parts) got.emplace_back(part.label, part.indices);
    EXPECT_EQ(got, (c["parts"].get<std::vector<std::pair<std::string, std::vector<int>>>>()))
        << c.dump();
  }
}

TEST_F(PageListTable, ParsePageListMatchesTheSharedCases) {
  for (const auto& c : cases()["parsePageList"]) {
    // A mismatch prints the whole case and the loop goes on, so one run shows every case that
    // differs.
    EXPECT_EQ(parsePageList(c["text"].get<std::string>(), c["count"]),
              c["pages"].get<std::vector<int>>())
        << c.dump();
  }
}

}  // namespace
}  // namespace pv
