#include <gtest/gtest.h>
#include <qpdf/QPDFObjectHandle.hh>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "op_checks.h"
#include "pdf_fixtures.h"
#include "pv/compress.h"
#include "pv/error.h"
#include "pv/text.h"
#include "render/mupdf_renderer.h"

namespace pv {
namespace {

using test::expectSound;
using test::kindOf;
using test::parse;

std::string stream(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// One page per entry: the page dictionary's own keys and its content. Helvetica is /F1.
Bytes pagesPdf(const std::vector<std::pair<std::string, std::string>>& pages) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                      "<< /Title (Source title) /Author (Someone) >>"};
  std::string kids;
  for (const auto& [keys, content] : pages) {
    kids += std::to_string(objects.size() + 1) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R " + keys +
                      " /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                      std::to_string(objects.size() + 2) + " 0 R >>");
    objects.push_back(stream(content));
  }
  objects[1] =
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  auto pdf = test::pdfFromObjects(objects);
  // Give the file an information dictionary, which compression must not carry over.
  const std::string text(pdf.begin(), pdf.end());
  const auto at = text.rfind("/Root 1 0 R");
  std::string withInfo = text.substr(0, at) + "/Info 4 0 R " + text.substr(at);
  return Bytes(withInfo.begin(), withInfo.end());
}

const std::string kRedLeftHalf = "1 0 0 rg 0 0 100 300 re f";
const std::string kText = "BT /F1 24 Tf 20 150 Td (needle haystack) Tj ET";

struct Pixel {
  int r, g, b;
};

// The result's page drawn `width` pixels wide, sampled at fractions of its size.
Pixel sample(const Bytes& pdf, int page, double fx, double fy, int width = 300) {
  auto renderer = render::MupdfRenderer::open(nullptr, pdf, width, {});
  const auto raster = renderer->draw(page, width, std::nullopt);
  const int x = static_cast<int>(fx * raster.view.width);
  const int y = static_cast<int>(fy * raster.view.height);
  const auto* p = raster.view.pixels + y * raster.view.stride + x * 3;
  return {p[0], p[1], p[2]};
}

bool reddish(const Pixel& p) { return p.r > 200 && p.g < 60 && p.b < 60; }
bool whitish(const Pixel& p) { return p.r > 240 && p.g > 240 && p.b > 240; }

TEST(Compress, LevelsByName) {
  EXPECT_EQ(compressionLevelNamed("light")->width, 1400);
  EXPECT_DOUBLE_EQ(compressionLevelNamed("light")->quality, 0.72);
  EXPECT_EQ(compressionLevelNamed("strong")->width, 1000);
  EXPECT_DOUBLE_EQ(compressionLevelNamed("strong")->quality, 0.55);
  EXPECT_FALSE(compressionLevelNamed("Light"));
  EXPECT_FALSE(compressionLevelNamed(""));
}

TEST(Compress, EveryPageBecomesOneUprightJpegOfTheVisibleSize) {
  const auto source = pagesPdf({
      {"/MediaBox [0 0 200 300] /Rotate 90", kRedLeftHalf},
      {"/MediaBox [0 0 200 300] /CropBox [50 100 150 300]", kText},
      {"/MediaBox [0 0 612 792]", kText},
  });
  std::vector<std::pair<int, int>> progress;
  const auto result = compressPages(
      source, kCompressStrong, [&](int done, int total) { progress.emplace_back(done, total); });
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
  auto pdf = parse(result);
  const auto& pages = pdf->getAllPages();
  ASSERT_EQ(pages.size(), 3u);
  struct Want {
    double w, h;
    int px, py;
  };
  // Heights in pixels are rounded up: 1000 × 200 / 300 = 666.7.
  const Want wants[] = {{300, 200, 1000, 667}, {100, 200, 1000, 2000}, {612, 792, 1000, 1295}};
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    QPDFObjectHandle page = pages[i];
    EXPECT_FALSE(page.hasKey("/Rotate"));
    const auto box = page.getKey("/MediaBox").getArrayAsRectangle();
    EXPECT_NEAR(box.llx, 0, 1e-6);
    EXPECT_NEAR(box.lly, 0, 1e-6);
    EXPECT_NEAR(box.urx, wants[i].w, 1e-3);
    EXPECT_NEAR(box.ury, wants[i].h, 1e-3);
    auto xobjects = page.getKey("/Resources").getKey("/XObject");
    ASSERT_EQ(xobjects.getKeys().size(), 1u);
    auto image = xobjects.getKey(*xobjects.getKeys().begin());
    auto dict = image.getDict();
    EXPECT_EQ(dict.getKey("/Subtype").getName(), "/Image");
    EXPECT_EQ(dict.getKey("/Filter").getName(), "/DCTDecode");
    EXPECT_EQ(dict.getKey("/Width").getIntValue(), wants[i].px);
    EXPECT_EQ(dict.getKey("/Height").getIntValue(), wants[i].py);
    const auto raw = image.getRawStreamData();
    ASSERT_GT(raw->getSize(), 4u);
    const unsigned char* data = raw->getBuffer();
    EXPECT_TRUE(data[0] == 0xFF && data[1] == 0xD8) << "a JPEG, stored as encoded";
    EXPECT_TRUE(data[raw->getSize() - 2] == 0xFF && data[raw->getSize() - 1] == 0xD9);
    const auto content = test::streamText(page.getKey("/Contents"));
    EXPECT_NE(content.find(" Do"), std::string::npos) << content;
  }
  expectSound(result);

  // The source's rotation is in the picture: the red left half of the unrotated page is the top
  // half of the displayed one, and the empty half is white.
  EXPECT_TRUE(reddish(sample(result, 0, 0.5, 0.25)));
  EXPECT_TRUE(whitish(sample(result, 0, 0.5, 0.75)));
}

TEST(Compress, ThePictureCoversThePageFromTheOrigin) {
  const auto result =
      compressPages(pagesPdf({{"/MediaBox [0 0 200 300]", kRedLeftHalf}}), kCompressLight);
  auto pdf = parse(result);
  QPDFObjectHandle page = pdf->getAllPages()[0];
  auto content = test::streamText(page.getKey("/Contents"));
  std::istringstream in(content);
  std::vector<std::string> tokens;
  for (std::string token; in >> token;) tokens.push_back(token);
  ASSERT_GE(tokens.size(), 9u);
  EXPECT_EQ((std::vector<std::string>(tokens.begin(), tokens.begin() + 8)),
            (std::vector<std::string>{"q", "200", "0", "0", "300", "0", "0", "cm"}));
  EXPECT_EQ(page.getKey("/Resources")
                .getKey("/XObject")
                .getKey("/Im0")
                .getDict()
                .getKey("/Width")
                .getIntValue(),
            1400);
  EXPECT_TRUE(reddish(sample(result, 0, 0.25, 0.5)));
  EXPECT_TRUE(whitish(sample(result, 0, 0.75, 0.5)));
}

TEST(Compress, TextAndDocumentDataAreGone) {
  const auto source =
      pagesPdf({{"/MediaBox [0 0 300 300]", kText}, {"/MediaBox [0 0 300 300]", kText}});
  ASSERT_EQ(findText(source, "needle").size(), 2u);
  const auto result = compressPages(source, kCompressStrong);
  EXPECT_TRUE(findText(result, "needle").empty());
  const auto text = extractText(result);
  EXPECT_EQ(text.fullText.find_first_not_of(" \n"), std::string::npos) << text.fullText;

  auto pdf = parse(result);
  auto info = pdf->getTrailer().getKey("/Info");
  std::set<std::string> keys;
  for (const auto& key : info.getKeys()) keys.insert(key);
  EXPECT_EQ(keys, (std::set<std::string>{"/CreationDate", "/Creator", "/ModDate", "/Producer"}));
  EXPECT_EQ(info.getKey("/Producer").getUTF8Value(), "Parvelo PDF 1.2.8");
  for (QPDFObjectHandle page : pdf->getAllPages()) {
    EXPECT_FALSE(page.getKey("/Resources").hasKey("/Font"));
  }
}

TEST(Compress, StrongIsSmallerThanLight) {
  const auto source = pagesPdf({{"/MediaBox [0 0 612 792]", kText + "\n" + kRedLeftHalf}});
  EXPECT_LT(compressPages(source, kCompressStrong).size(),
            compressPages(source, kCompressLight).size());
}

TEST(Compress, BadInputsRaiseTheirKind) {
  const std::string junk = "this is not a PDF";
  EXPECT_EQ(kindOf([&] { compressPages(Bytes(junk.begin(), junk.end()), kCompressLight); }),
            Error::Kind::Parse);
  const auto locked =
      test::makePdf({.pages = {{"x"}}, .userPassword = "user", .ownerPassword = "owner"});
  EXPECT_EQ(kindOf([&] { compressPages(locked, kCompressLight); }), Error::Kind::PasswordNeeded);
  const auto fine = test::makePdf(1);
  EXPECT_EQ(kindOf([&] { compressPages(fine, {0, 0.5}); }), Error::Kind::InvalidArgument);
  EXPECT_EQ(kindOf([&] { compressPages(fine, {1000, 0}); }), Error::Kind::InvalidArgument);
  EXPECT_EQ(kindOf([&] { compressPages(fine, {1000, 1.5}); }), Error::Kind::InvalidArgument);
}

}  // namespace
}  // namespace pv
