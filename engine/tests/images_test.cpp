/*
 * Encodes small PNG, JPEG and WebP images in memory, turns them into PDFs and reads the pages back
 * with qpdf. The first tests look at the page box, the rotation, the way pixels and alpha are
 * stored, and the error raised for a bad image. The scan tests then read the placement matrix out
 * of the page content and compare it with the fit worked out by hand.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_DCT.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <webp/encode.h>

#include <cstdlib>
#include <sstream>

#include "op_checks.h"
#include "pdf_fixtures.h"
#include "pv/images.h"

namespace pv {
namespace {

using test::expectSound;
using test::kindOf;
using test::parse;

// Writes twice: the call without a buffer only reports the size, and the second fills a buffer of
// that size. The byte pattern i × 37 wraps at 256, so with alpha the fourth byte of the first
// pixel is 111 and the image is not opaque.
Bytes pngOf(int width, int height, bool alpha) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_GRAY;
  Bytes pixels(PNG_IMAGE_SIZE(image));
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 37);
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  Bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
  out.resize(size);
  return out;
}

Bytes jpegOf(int width, int height) {
  Pl_Buffer buffer("jpeg");
  Pl_DCT dct("dct", &buffer, static_cast<JDIMENSION>(width), static_cast<JDIMENSION>(height), 1, JCS_GRAYSCALE);
  const std::string pixels(static_cast<std::size_t>(width * height), '\x80');
  dct.write(reinterpret_cast<const unsigned char*>(pixels.data()), pixels.size());
  // The buffer can be read only after finish(), which completes the JPEG and passes the end of
  // data on to it.
  dct.finish();
  auto data = buffer.getBufferSharedPointer();
  return Bytes(data->getBuffer(), data->getBuffer() + data->getSize());
}

// Every byte is 0x40, alpha included, so the image is partly transparent and has to yield a soft
// mask. The encoder allocates the output, which is copied before WebPFree releases it.
Bytes webpOf(int width, int height) {
  const std::string rgba(static_cast<std::size_t>(width * height * 4), '\x40');
  uint8_t* out = nullptr;
  const size_t size = WebPEncodeLosslessRGBA(reinterpret_cast<const uint8_t*>(rgba.data()), width, height, width * 4, &out);
  Bytes bytes(out, out + size);
  WebPFree(out);
  return bytes;
}

QPDFObjectHandle imageOf(QPDFObjectHandle page) {
  return page.getKey("/Resources").getKey("/XObject").getKey("/Im0");
}

// The page box keeps the unrotated pixel size, one point per pixel, and the turn goes into /Rotate
// reduced to 0–270: −90 becomes 270 and 360 becomes 0, where a missing key counts as 0 too. The
// last entry has an empty media type and must still be accepted.
TEST(ImagesToPdf, OnePagePerImageAtItsPixelSizeTurnedByItsRotation) {
  const auto jpeg = jpegOf(30, 20);
  const auto png = pngOf(4, 3, true);
  const auto webp = webpOf(5, 6);
  const auto grey = pngOf(7, 8, false);
  const auto result = imagesToPdf({{"scan.JPG", "image/jpeg", jpeg, 0},
                                   {"photo.png", "image/png", png, 90},
                                   {"pic.webp", "image/webp", webp, -90},
                                   {"grey.PNG", "", grey, 360}});
  auto pdf = parse(result);
  const auto& pages = pdf->getAllPages();
  ASSERT_EQ(pages.size(), 4u);
  const char* boxes[] = {"[ 0 0 30 20 ]", "[ 0 0 4 3 ]", "[ 0 0 5 6 ]", "[ 0 0 7 8 ]"};
  const int rotations[] = {0, 90, 270, 0};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    QPDFObjectHandle page = pages[static_cast<std::size_t>(i)];
    EXPECT_EQ(page.getKey("/MediaBox").unparseResolved(), boxes[i]);
    EXPECT_EQ(page.hasKey("/Rotate") ? page.getKey("/Rotate").getIntValue() : 0, rotations[i]);
  }
  // JPEG goes in as it came; PNG and WebP are decoded, with their alpha as a soft mask.
  auto first = imageOf(pages[0]);
  EXPECT_TRUE(first.getDict().getKey("/Filter").isNameAndEquals("/DCTDecode"));
  const auto raw = first.getRawStreamData();
  EXPECT_EQ(Bytes(raw->getBuffer(), raw->getBuffer() + raw->getSize()), jpeg);
  EXPECT_TRUE(imageOf(pages[1]).getDict().getKey("/SMask").isStream());
  EXPECT_TRUE(imageOf(pages[2]).getDict().getKey("/SMask").isStream());
  EXPECT_TRUE(imageOf(pages[3]).getDict().getKey("/ColorSpace").isNameAndEquals("/DeviceGray"));
  EXPECT_FALSE(imageOf(pages[3]).getDict().hasKey("/SMask")) << "an opaque image needs no mask";
  // Three bytes per pixel, 36 in all: the alpha has left the colour data for the mask.
  EXPECT_EQ(test::streamText(imageOf(pages[1])).size(), 4u * 3u * 3u);
  expectSound(result);
}

// Each bad entry follows a good image, so the error shows that the whole run fails instead of
// leaving the bad page out. The first entry is a valid PNG labelled as JPEG, which counts as a
// parse error as well.
TEST(ImagesToPdf, ADamagedOrMislabelledImageFailsTheRun) {
  const auto png = pngOf(4, 3, true);
  const Bytes truncated(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
  const Bytes text{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  const ImageEntry bad[] = {{"photo.jpg", "image/jpeg", png, 0},
                            {"cut.png", "image/png", truncated, 0},
                            {"x.webp", "image/webp", text, 0},
                            {"x.jpg", "image/jpeg", text, 0}};
  for (const auto& entry : bad) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(kindOf([&] { imagesToPdf({{"fine.png", "image/png", png, 0}, entry}); }), Error::Kind::Parse);
  }
  // A turn of 45 is an argument error, not a parse error, since the image itself is good.
  EXPECT_EQ(kindOf([&] { imagesToPdf({{"fine.png", "image/png", png, 45}}); }), Error::Kind::InvalidArgument);
}

// The numbers of the image's placement in the page's content: width 0 0 height x y cm.
std::vector<double> placement(QPDFObjectHandle page) {
  // Numbers that cannot be read stay 0, so content that does not start with q and a matrix fails
  // the comparisons in the caller.
  std::istringstream in(test::streamText(page.getKey("/Contents")));
  std::string q;
  std::vector<double> numbers(6);
  in >> q;
  for (auto& n : numbers) in >> n;
  return numbers;
}

// With 18 points of margin the landscape page leaves 805.89 × 559.28. The 2000 × 1500 image is
// limited by height: 559.28 / 1500 × 2000 = 745.71 wide, centred at (841.89 − 745.71) / 2 = 48.09.
// The square goes on a portrait page, limited by width to 559.28, and sits at (841.89 − 559.28) /
// 2 = 141.31 from the foot.
TEST(ScanToPdf, A4PagesFitTheImageWithinTheMarginsAndMatchKeepsItsSize) {
  const auto wide = pngOf(2000, 1500, false);
  const auto square = jpegOf(1000, 1000);
  std::vector<std::pair<int, int>> calls;
  const auto result = scanToPdf({{wide, 2000, 1500, "image/png"}, {square, 1000, 1000, "image/jpeg"}},
                                ScanPageSize::A4, [&](int done, int total) { calls.emplace_back(done, total); });
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
  auto pdf = parse(result);
  QPDFObjectHandle landscape = pdf->getAllPages()[0];
  QPDFObjectHandle portrait = pdf->getAllPages()[1];
  EXPECT_EQ(landscape.getKey("/MediaBox").unparseResolved(), "[ 0 0 841.89 595.28 ]");
  EXPECT_EQ(portrait.getKey("/MediaBox").unparseResolved(), "[ 0 0 595.28 841.89 ]");
  const auto a = placement(landscape);
  EXPECT_NEAR(a[0], 745.71, 0.01);
  EXPECT_NEAR(a[3], 559.28, 0.01);
  EXPECT_NEAR(a[4], 48.09, 0.01);
  EXPECT_NEAR(a[5], 18, 0.01);
  const auto b = placement(portrait);
  EXPECT_NEAR(b[0], 559.28, 0.01);
  EXPECT_NEAR(b[4], 18, 0.01);
  EXPECT_NEAR(b[5], 141.31, 0.01);
  expectSound(result);

  // Match drops the margins and the paper size: 1000 pixels become 1000 points.
  auto matched = parse(scanToPdf({{square, 1000, 1000, "image/jpeg"}}, ScanPageSize::Match));
  EXPECT_EQ(QPDFObjectHandle(matched->getAllPages()[0]).getKey("/MediaBox").unparseResolved(), "[ 0 0 1000 1000 ]");
}

}  // namespace
}  // namespace pv
