/*
 * Tests PDF drawing by building small documents in memory, rendering them and decoding the PNG or
 * JPEG back to pixels. Page descriptions become bytes through makePdf() or pdfFromObjects(),
 * shared() wraps these for DocumentRenderer::open(), and decodePng() turns what render() returns
 * into an Image that can be probed. Expected errors go through kindOf(), which turns a thrown
 * pv::Error into its kind. The tests share no state, but within a test one renderer often serves
 * several calls, to show that it still works after a refused or aborted one.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

// jpeglib.h expects FILE and size_t to be declared already.
#include <jpeglib.h>

#include "pdf_fixtures.h"
#include "pv/error.h"
#include "pv/render.h"
#include "pv/stop.h"
#include "pv/text.h"

namespace pv {
namespace {

// ---- Tiny PDFs written on the spot ------------------------------------------------------------

struct TestPage {
  // Pasted unchanged as /MediaBox: left, bottom, right, top in points. "[10 20 110 220]" is
  // therefore a page 100 wide and 200 tall.
  std::string box = "[0 0 300 400]";
  // Degrees clockwise, written as /Rotate; PDF expects a multiple of 90.
  int rotate = 0;
  std::string content;  // the page's content stream
};

using test::pdfFromObjects;

// /Length counts the data alone, not the newline added before endstream: "abc" gives /Length 3.
std::string stream(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Object numbers follow from position: 1 is the catalog, 2 the page tree, 3 the font, then two
// objects per page. Page i, counted from zero, is object 4 + 2i and its content 5 + 2i, and the
// hard-coded references depend on that order.
Bytes makePdf(const std::vector<TestPage>& pages, const std::string& pagesExtra = "") {
  // The second slot stays empty until the loop has gathered the page references, but it must exist
  // from the start so that the numbers after it come out right.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (const auto& page : pages) {
    // Numbers start at 1, so the next object pushed gets size + 1: with the three fixed objects in
    // place, the first page is 4.
    const std::size_t pageNumber = objects.size() + 1;
    kids += std::to_string(pageNumber) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + page.box +
                      " /Rotate " + std::to_string(page.rotate) +
                      " /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                      std::to_string(pageNumber + 1) + " 0 R >>");
    // Must be pushed straight after its page, which already refers to it as pageNumber + 1.
    objects.push_back(stream(page.content));
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) +
               pagesExtra + " >>";
  return pdfFromObjects(objects);
}

// Rewrites the file with revision 6 (AES-256) encryption. The permission flags grant everything,
// so the passwords are the only restriction being tested.
Bytes encrypt(const Bytes& pdf, const char* user, const char* owner) {
  QPDF in;
  // qpdf reads from this buffer without copying it, so `pdf` has to outlive `in`.
  in.processMemoryFile("plain", reinterpret_cast<const char*>(pdf.data()), pdf.size());
  QPDFWriter writer(in);
  writer.setOutputMemory();
  writer.setR6EncryptionParameters(user, owner, true, true, true, true, true, true,
                                   qpdf_r3p_full, true);
  writer.write();
  // The buffer holds the finished file only after write(), and exists only because
  // setOutputMemory() was called before it.
  const auto buffer = writer.getBufferSharedPointer();
  return Bytes(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
}

// Takes its argument by value and moves it on: a temporary is not copied, while a named buffer
// such as `locked` is copied at the call and can be used again.
SharedBytes shared(Bytes bytes) { return std::make_shared<const Bytes>(std::move(bytes)); }

// A black square `size` points wide whose top left corner is `left`, `top` points from the top
// left of an unrotated page `height` points tall.
std::string blackSquare(double left, double top, double size, double height) {
  char text[128];
  // PDF measures y upwards from the bottom edge, so the lower side of the square is at height -
  // top - size. For left 10, top 20, size 1, height 400 this writes "0 g 10 379 1 1 re f".
  std::snprintf(text, sizeof text, "0 g %g %g %g %g re f", left, height - top - size, size, size);
  return text;
}

// Enough full-page fills that drawing at 1200 px takes seconds, far longer than any limit the
// tests set, so only an abort can end it early (and a missing abort fails rather than hangs).
std::string heavyContent() {
  std::string content;
  for (int i = 0; i < 2000; ++i) content += "0.5 g 0 0 300 400 re f\n";
  return content;
}

// ---- Looking at results -----------------------------------------------------------------------

struct Image {
  int width = 0;
  int height = 0;
  // Three bytes per pixel, rows from the top down with no padding between them; at() relies on
  // this layout.
  std::vector<std::uint8_t> rgb;

  // Does no bounds check, so callers must stay inside the image. At width 300, pixel (10, 20)
  // starts at byte (20 * 300 + 10) * 3 = 18030.
  const std::uint8_t* at(int x, int y) const {
    return &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(x)) * 3];
  }
  // White must be exact, so even faint ink spilling into a neighbouring pixel shows; black allows
  // channel values up to 9.
  bool isWhite(int x, int y) const { return at(x, y)[0] == 255 && at(x, y)[1] == 255 && at(x, y)[2] == 255; }
  bool isBlack(int x, int y) const { return at(x, y)[0] < 10 && at(x, y)[1] < 10 && at(x, y)[2] < 10; }
};

// PNG colour type 2 is RGB without alpha; the type byte follows the IHDR size fields.
int pngColourType(const Bytes& png) { return png.size() > 25 ? png[25] : -1; }

// A failed decode is recorded as a test failure and leaves width and height at 0, since they are
// set only once the pixels have been read.
Image decodePng(const Bytes& png) {
  png_image image{};
  // libpng's simplified API wants the struct zeroed and the version set before the first call.
  image.version = PNG_IMAGE_VERSION;
  Image out;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    ADD_FAILURE() << "not a PNG: " << image.message;
    return out;
  }
  // Has to be set before PNG_IMAGE_SIZE, which computes the buffer from the format: 300 x 400 in
  // RGB needs 360000 bytes.
  image.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks for tightly packed rows, which is what Image::at() expects.
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
    ADD_FAILURE() << "bad PNG: " << image.message;
    return out;
  }
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  return out;
}

// `manager` must stay the first member: libjpeg hands back a pointer to it, and failJpeg() casts
// that to the whole struct to reach `jump`.
struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default handler ends the process.
// Jumping out lets the test report a failure instead.
void failJpeg(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1); }

// Decodes into `out` (RGB); false for anything libjpeg rejects. Plain C state only: libjpeg
// reports errors by longjmp.
bool decodeJpegInto(const Bytes* jpeg, int* width, int* height, std::uint8_t* out, std::size_t room) {
  jpeg_decompress_struct info;
  JpegFailure failure;
  info.err = jpeg_std_error(&failure.manager);
  // Set after jpeg_std_error(), which fills in the whole table and would overwrite the handler.
  failure.manager.error_exit = failJpeg;
  // Returns 0 when first reached and 1 when failJpeg() jumps back, so an error in the later calls
  // ends in this branch.
  if (setjmp(failure.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg->data(), static_cast<unsigned long>(jpeg->size()));
  jpeg_read_header(&info, TRUE);
  // Belongs between these two calls: reading the header picks a default colour space, and starting
  // the decompression fixes the choice.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  *width = static_cast<int>(info.output_width);
  *height = static_cast<int>(info.output_height);
  const std::size_t stride = static_cast<std::size_t>(*width) * 3;
  // Checked before the first row is written. A 120 x 160 image needs 120 * 3 * 160 = 57600 bytes.
  if (stride * static_cast<std::size_t>(*height) > room) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // libjpeg advances output_scanline as rows are read, so it serves both as loop counter and as
  // index of the next row in `out`.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

Image decodeJpeg(const Bytes& jpeg) {
  Image image;
  // The size is unknown until the header is read, so this reserves 4 MiB, enough for about 1180 x
  // 1180 pixels; larger images are rejected.
  image.rgb.resize(4 << 20);
  if (!decodeJpegInto(&jpeg, &image.width, &image.height, image.rgb.data(), image.rgb.size())) {
    ADD_FAILURE() << "not a JPEG we can read";
    // A fresh Image, because width and height may already have been filled in before the failure.
    return Image{};
  }
  image.rgb.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3);
  return image;
}

// Catches only pv::Error; other exceptions pass on to gtest. If nothing is thrown, the failure is
// recorded here and Internal is returned just to give the caller a value. `message` is written
// only when an error was caught.
template <typename Fn>
Error::Kind kindOf(Fn&& fn, std::string* message = nullptr) {
  try {
    fn();
  } catch (const Error& error) {
    if (message) *message = error.what();
    return error.kind();
  }
  ADD_FAILURE() << "no pv::Error raised";
  return Error::Kind::Internal;
}

// ---- Tests ------------------------------------------------------------------------------------

TEST(DocumentRenderer, SizesFollowTheWidthAndThePageRotation) {
  struct Case {
    const char* name;
    TestPage page;
    int width;
    // Size in points after the page rotation; it does not depend on the requested width.
    double wPt, hPt;
    int wPx, hPx;
  };
  // Pixel heights are hPt * width / wPt, rounded up: 300 * 800 / 400 = 600 for the quarter turn,
  // and 20 * 100 / 11 = 181.8, so 182, for the last case.
  const Case cases[] = {
      {"portrait", {"[0 0 300 400]", 0, ""}, 300, 300, 400, 300, 400},
      {"turned a quarter", {"[0 0 300 400]", 90, ""}, 800, 400, 300, 800, 600},
      {"turned three quarters", {"[0 0 300 400]", 270, ""}, 800, 400, 300, 800, 600},
      {"turned half", {"[0 0 300 400]", 180, ""}, 150, 300, 400, 150, 200},
      // 792 * 800 / 612 = 1035.29..., rounded up.
      {"letter, fractional height", {"[0 0 612 792]", 0, ""}, 800, 612, 792, 800, 1036},
      {"box away from the origin", {"[10 20 110 220]", 0, ""}, 50, 100, 200, 50, 100},
      // 100 / 11 * 11 comes out a hair above 100 in floating point; still 100 pixels wide.
      {"scale with rounding noise", {"[0 0 11 20]", 0, ""}, 100, 11, 20, 100, 182},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto renderer = DocumentRenderer::open(shared(makePdf({c.page})), c.width);
    ASSERT_EQ(renderer->meta().size(), 1u);
    const PageMetrics& m = renderer->meta()[0];
    EXPECT_DOUBLE_EQ(m.wPt, c.wPt);
    EXPECT_DOUBLE_EQ(m.hPt, c.hPt);
    EXPECT_EQ(m.wPx, c.wPx);
    EXPECT_EQ(m.hPx, c.hPx);

    // Drawn at the width given to open(), so the bitmap must have exactly the size that meta()
    // announced.
    const Bytes png = renderer->render(0, c.width);
    EXPECT_EQ(pngColourType(png), 2) << "RGB without alpha";
    const Image image = decodePng(png);
    EXPECT_EQ(image.width, c.wPx);
    EXPECT_EQ(image.height, c.hPx);
  }
}

TEST(DocumentRenderer, DrawsOverWhiteWhereThePageSays) {
  // A one-point square at 10,20 from the top left of a 300 x 400 page, drawn at scale 1 and 2,
  // and on the same page turned a quarter clockwise (so it lands at 379,10 from the top left).
  struct Case {
    const char* name;
    int rotate;
    int width;
    int x, y, size;
  };
  // Under a clockwise quarter turn the distance from the top becomes the distance from the right
  // edge: x = 400 - 20 - 1 = 379, and y is the old x, 10.
  const Case cases[] = {
      {"scale 1", 0, 300, 10, 20, 1},
      {"scale 2", 0, 600, 20, 40, 2},
      {"turned a quarter", 90, 400, 379, 10, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pdf = makePdf({{"[0 0 300 400]", c.rotate, blackSquare(10, 20, 1, 400)}});
    const Image image = decodePng(DocumentRenderer::open(shared(pdf))->render(0, c.width));
    // Stops here if decoding failed and left a width of 0, because the pixel lookups below are
    // unchecked.
    ASSERT_GT(image.width, c.x + c.size);
    for (int dy = 0; dy < c.size; ++dy) {
      for (int dx = 0; dx < c.size; ++dx) EXPECT_TRUE(image.isBlack(c.x + dx, c.y + dy));
    }
    // The four direct neighbours pin the square's position and size: a shift or blur of a single
    // pixel would colour one of them.
    EXPECT_TRUE(image.isWhite(c.x - 1, c.y));
    EXPECT_TRUE(image.isWhite(c.x + c.size, c.y));
    EXPECT_TRUE(image.isWhite(c.x, c.y - 1));
    EXPECT_TRUE(image.isWhite(c.x, c.y + c.size));
    EXPECT_TRUE(image.isWhite(0, 0));
    EXPECT_TRUE(image.isWhite(image.width - 1, image.height - 1));
  }
}

TEST(DocumentRenderer, PasswordsAreCheckedWithTheRightErrors) {
  // `{{}}` is a list of one default TestPage, a blank 300 x 400 page; `{}` would be a document
  // with no pages.
  const Bytes locked = encrypt(makePdf({{}}), "user-pw", "owner-pw");
  struct Case {
    const char* name;
    // No password and an empty one are different cases: the first asks for a password, the second
    // counts as a wrong attempt.
    std::optional<std::string> password;
    std::optional<Error::Kind> kind;  // nothing: opens
    const char* message;
  };
  const Case cases[] = {
      {"none given", std::nullopt, Error::Kind::PasswordNeeded, "This PDF is password-protected."},
      {"wrong", "guess", Error::Kind::PasswordWrong, "Incorrect password."},
      {"empty", "", Error::Kind::PasswordWrong, "Incorrect password."},
      {"user", "user-pw", std::nullopt, ""},
      {"owner", "owner-pw", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.kind) {
      std::string message;
      EXPECT_EQ(kindOf([&] { DocumentRenderer::open(shared(locked), 800, c.password); }, &message),
                *c.kind);
      EXPECT_EQ(message, c.message);
    } else {
      const auto renderer = DocumentRenderer::open(shared(locked), 800, c.password);
      ASSERT_EQ(renderer->meta().size(), 1u);
      // The width passed to render() may differ from the one given to open().
      EXPECT_EQ(decodePng(renderer->render(0, 100)).width, 100);
    }
  }
  // Unencrypted files ignore a password.
  EXPECT_EQ(DocumentRenderer::open(shared(makePdf({{}})), 800, "anything")->meta().size(), 1u);
}

TEST(DocumentRenderer, DamagedOrForeignBytesRaiseParse) {
  const Bytes good = makePdf({{}});
  const std::string garbage = "this is not a PDF at all, just some words";
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"words", Bytes(garbage.begin(), garbage.end())},
      {"header only", Bytes(good.begin(), good.begin() + 9)},
      {"no page tree", pdfFromObjects({"<< /Type /Catalog >>"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kindOf([&] { DocumentRenderer::open(shared(c.bytes)); }), Error::Kind::Parse);
  }
  // An empty page tree is a document, just one without pages.
  EXPECT_TRUE(DocumentRenderer::open(shared(makePdf({})))->meta().empty());
}

TEST(DocumentRenderer, PageTreesWithWrongCountsOpenWithTheirRealPages) {
  // Pages of different widths, so that measuring one page and drawing another shows.
  const auto page = [](int width, int parent = 2) {
    return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /MediaBox [0 0 " +
           std::to_string(width) + " 400] >>";
  };
  const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
  struct Case {
    const char* name;
    // Position gives the object number, starting at 1. In the nested case object 3 is the inner
    // node, 4 and 5 are its pages, and 6 is the page directly under the root.
    std::vector<std::string> objects;
    std::vector<double> widths;
  };
  const Case cases[] = {
      // MuPDF trusts /Count; it would try to measure two billion pages.
      {"count claims two billion",
       {catalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2000000000 >>", page(100), page(200)},
       {100, 200}},
      // Other tools walk the tree, so a low count would hide pages they show.
      {"count claims too few",
       {catalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 1 >>", page(100), page(200)},
       {100, 200}},
      // MuPDF's lookup skips whole subtrees by their counts.
      {"inner node counts wrong",
       {catalog, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 9 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 0 >>", page(100, 3),
        page(200, 3), page(300)},
       {100, 200, 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto renderer = DocumentRenderer::open(shared(pdfFromObjects(c.objects)), 50);
    ASSERT_EQ(renderer->meta().size(), c.widths.size());
    for (std::size_t i = 0; i < c.widths.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(renderer->meta()[i].wPt, c.widths[i]);
      // Heights at 50 pixels wide tell the pages apart: 400 * 50 / 100 = 200, then 100, then 66.7
      // rounded up to 67. Drawing a different page from the one measured would fail here.
      EXPECT_EQ(decodePng(renderer->render(static_cast<int>(i), 50)).height,
                renderer->meta()[i].hPx);
    }
  }

  // A tree that reaches a node twice could claim endlessly many pages: it is refused, as the
  // page operations refuse it.
  const std::vector<std::string> untrusted[] = {
      {catalog, "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 5 >>", page(100)},
      {catalog, "<< /Type /Pages /Kids [3 0 R 3 0 R 3 0 R] /Count 2000000000 >>",
       "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 4 0 R] /Count 1000000000 >>", page(100, 3)},
  };
  // In the first tree the root lists itself as a child. In the second, one inner node is listed
  // three times and its single page twice, so one page would be reached six times.
  for (const auto& objects : untrusted) {
    EXPECT_EQ(kindOf([&] { DocumentRenderer::open(shared(pdfFromObjects(objects))); }), Error::Kind::Parse);
  }
}

TEST(DocumentRenderer, PagesMeasureTheSameWhicheverWayTheTreeIsRead) {
  // Pages are measured from the page objects in the one walk of the tree; that must give what
  // MuPDF draws: crop box, inherited attributes, user unit.
  const std::vector<std::string> pages = {
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /CropBox [50 50 250 350] >>",
      "<< /Type /Page /Parent 2 0 R /Rotate 0 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [10 20 110 220] /UserUnit 2 >>",
  };
  // The root's /Rotate 90 is inherited by pages one and three: the 200 x 300 crop box turns into
  // 300 x 200, and 100 x 200 doubled by /UserUnit turns into 400 x 200. Page two overrides the
  // rotation with 0 and inherits the 612 x 792 box.
  const double expected[3][2] = {{300, 200}, {612, 792}, {400, 200}};
  // One correct /Count and one too high; both must give the same sizes.
  for (const char* count : {"3", "7"}) {
    SCOPED_TRACE(count);
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        std::string("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count ") + count +
            " /Rotate 90 /MediaBox [0 0 612 792] >>"};
    objects.insert(objects.end(), pages.begin(), pages.end());
    const auto renderer = DocumentRenderer::open(shared(pdfFromObjects(objects)), 100);
    ASSERT_EQ(renderer->meta().size(), 3u);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const PageMetrics& m = renderer->meta()[static_cast<std::size_t>(i)];
      EXPECT_DOUBLE_EQ(m.wPt, expected[i][0]);
      EXPECT_DOUBLE_EQ(m.hPt, expected[i][1]);
      const Image image = decodePng(renderer->render(i, 100));
      EXPECT_EQ(image.width, m.wPx);
      EXPECT_EQ(image.height, m.hPx);
    }
  }
}

TEST(DocumentRenderer, BadArgumentsRaiseInvalidArgument) {
  const auto renderer = DocumentRenderer::open(shared(makePdf({{}, {}})));
  EXPECT_EQ(kindOf([&] { renderer->render(-1, 100); }), Error::Kind::InvalidArgument);
  EXPECT_EQ(kindOf([&] { renderer->render(2, 100); }), Error::Kind::InvalidArgument);
  EXPECT_EQ(kindOf([&] { renderer->render(0, 0); }), Error::Kind::InvalidArgument);
  EXPECT_EQ(kindOf([&] { DocumentRenderer::open(shared(makePdf({{}})), 0); }),
            Error::Kind::InvalidArgument);
  // A sliver one point wide asks for a bitmap far past any sane size at 800 pixels wide.
  const auto sliver = DocumentRenderer::open(shared(makePdf({{"[0 0 1 100000]", 0, ""}})));
  // The bitmap would be 100000 * 800 / 1 = 80 million pixels tall. The document itself opens; it
  // is the drawing that is refused.
  EXPECT_EQ(kindOf([&] { sliver->render(0, 800); }), Error::Kind::InvalidArgument);
  // The renderer still works after refusing.
  EXPECT_EQ(decodePng(renderer->render(1, 100)).width, 100);
}

TEST(DocumentRenderer, TimeLimitAbortsALongRender) {
  const auto renderer =
      DocumentRenderer::open(shared(makePdf({{"[0 0 300 400]", 0, heavyContent()}, {}})));
  std::string message;
  // The third argument is the time limit. Running out of it must be reported as Timeout, not as
  // Cancelled.
  EXPECT_EQ(kindOf([&] { renderer->render(0, 1200, 1); }, &message), Error::Kind::Timeout);
  EXPECT_EQ(message, "pdf render timed out");
  // A timed-out render leaves the document usable.
  EXPECT_EQ(decodePng(renderer->render(1, 100)).width, 100);
}

TEST(DocumentRenderer, CancelAllStopsRendersInFlightAndLater) {
  const auto renderer =
      DocumentRenderer::open(shared(makePdf({{"[0 0 300 400]", 0, heavyContent()}, {}})));
  // launch::async forces a separate thread; a deferred task would not start until get(), after the
  // cancel.
  auto inFlight = std::async(std::launch::async, [&] {
    return kindOf([&] { renderer->render(0, 1200); });
  });
  // Whether the render has started yet or not, it must end as cancelled.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  renderer->cancelAll();
  EXPECT_EQ(inFlight.get(), Error::Kind::Cancelled);
  // Page 1 is blank and quick to draw, so this error can only come from the earlier cancelAll(),
  // whose effect lasts.
  EXPECT_EQ(kindOf([&] { renderer->render(1, 100); }), Error::Kind::Cancelled);
}

// A raised stop flag ends the render running in its scope, and one that starts after; the
// renderer itself stays usable, unlike after cancelAll(). The endless page could otherwise only
// end at the time limit, as a timeout.
TEST(DocumentRenderer, AStopFlagStopsTheRendersInItsScopeOnly) {
  const auto endless = DocumentRenderer::open(shared(test::nestedFormsPdf(16, 8)));
  auto flag = std::make_shared<StopFlag>();
  std::promise<void> started;
  auto inFlight = std::async(std::launch::async, [&] {
    // Created before `started` is signalled, so the flag already governs this work when the main
    // thread raises it.
    const StopScope scope(flag);
    started.set_value();
    return kindOf([&] { endless->render(0, 800); });
  });
  started.get_future().wait();
  flag->raise();
  EXPECT_EQ(inFlight.get(), Error::Kind::Cancelled);
  {
    const StopScope scope(flag);
    EXPECT_EQ(kindOf([&] { endless->render(0, 800); }), Error::Kind::Cancelled);
    // Text extraction obeys the flag as well, not just drawing.
    EXPECT_EQ(kindOf([&] { endless->pageText(0, 800); }), Error::Kind::Cancelled);
  }
  const auto plain = DocumentRenderer::open(shared(makePdf({{}})));
  const StopScope unraised(std::make_shared<StopFlag>());
  EXPECT_EQ(decodePng(plain->render(0, 100)).width, 100);
}

TEST(DocumentRenderer, ConcurrentRendersMatchSequentialOnes) {
  std::vector<TestPage> pages;
  for (int i = 0; i < 6; ++i) {
    // The rotations run 0, 90, 180, 270, 0, 90, the square moves 20 points per page and the text
    // carries the index, so a mix-up between pages changes the output.
    pages.push_back({"[0 0 300 400]", (i % 4) * 90,
                     blackSquare(10 + 20 * i, 30, 40, 400) +
                         " BT /F1 24 Tf 20 200 Td (Page " + std::to_string(i) + ") Tj ET"});
  }
  const auto renderer = DocumentRenderer::open(shared(makePdf(pages)));
  std::vector<Bytes> sequential;
  for (int i = 0; i < 6; ++i) sequential.push_back(renderer->render(i, 200));

  std::vector<std::future<Bytes>> parallel;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 6; ++i) {
      // `i` is captured by value because the loop changes it while the task runs; `renderer` can
      // go by reference since the results are collected before it is destroyed.
      parallel.push_back(std::async(std::launch::async, [&, i] { return renderer->render(i, 200); }));
    }
  }
  for (std::size_t k = 0; k < parallel.size(); ++k) {
    // Tasks were queued in page order, six per round, so k = 8 is page 2 of the second round. The
    // PNGs must match byte for byte.
    EXPECT_EQ(parallel[k].get(), sequential[k % 6]) << "page " << k % 6;
  }
}

TEST(RenderAllPages, EveryPageAtTheWidthWithItsSizes) {
  const auto pdf = makePdf({{"[0 0 300 400]", 0, blackSquare(0, 0, 10, 400)},
                            {"[0 0 300 400]", 90, ""},
                            {"[0 0 600 200]", 0, ""}});
  const auto pages = renderAllPages(pdf, 150);
  ASSERT_EQ(pages.size(), 3u);
  const int expected[3][2] = {{150, 200}, {150, 113}, {150, 50}};  // 300*150/400 = 112.5 -> 113
  const double points[3][2] = {{300, 400}, {400, 300}, {600, 200}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pages[i].wPx, expected[i][0]);
    EXPECT_EQ(pages[i].hPx, expected[i][1]);
    EXPECT_DOUBLE_EQ(pages[i].wPt, points[i][0]);
    EXPECT_DOUBLE_EQ(pages[i].hPt, points[i][1]);
    const Image image = decodePng(pages[i].png);
    EXPECT_EQ(image.width, pages[i].wPx);
    EXPECT_EQ(image.height, pages[i].hPx);
  }
  // The 10 point square is 5 pixels wide at half scale, so the corner pixel lies well inside it.
  EXPECT_TRUE(decodePng(pages[0].png).isBlack(0, 0));
  EXPECT_EQ(kindOf([] { renderAllPages(Bytes{1, 2, 3}); }), Error::Kind::Parse);
}

TEST(RenderFirstPagePreview, JpegOfTheFirstPageOrNothing) {
  // Red on the left half of the first page, white on the right.
  const auto pdf = makePdf({{"[0 0 300 400]", 0, "1 0 0 rg 0 0 150 400 re f"}, {}, {}});
  const auto preview = renderFirstPagePreview(pdf, 120);
  ASSERT_TRUE(preview.has_value());
  EXPECT_EQ(preview->pageCount, 3);
  const Image image = decodeJpeg(preview->jpeg);
  ASSERT_EQ(image.width, 120);
  ASSERT_EQ(image.height, 160);
  // JPEG is lossy, so each channel may be off by up to 23.
  const auto near = [](int value, int want) { return std::abs(value - want) < 24; };
  // Both samples sit in the middle of their halves, away from the colour edge at x = 60 where
  // compression blurs.
  const std::uint8_t* red = image.at(30, 80);
  const std::uint8_t* white = image.at(90, 80);
  EXPECT_TRUE(near(red[0], 255) && near(red[1], 0) && near(red[2], 0));
  EXPECT_TRUE(near(white[0], 255) && near(white[1], 255) && near(white[2], 255));

  // Unlike open(), the preview reports failure as an empty result: bad bytes, encryption, no
  // pages, a zero width and a time limit that runs out all give nothing.
  const std::string words = "not a pdf";
  EXPECT_FALSE(renderFirstPagePreview(Bytes(words.begin(), words.end())).has_value());
  EXPECT_FALSE(renderFirstPagePreview(encrypt(pdf, "u", "o")).has_value());
  EXPECT_FALSE(renderFirstPagePreview(makePdf({})).has_value()) << "no first page";
  EXPECT_FALSE(renderFirstPagePreview(pdf, 0).has_value());
  const auto slow = makePdf({{"[0 0 300 400]", 0, heavyContent()}});
  EXPECT_FALSE(renderFirstPagePreview(slow, 1200, 1).has_value());
}

TEST(MeasureContentBounds, BoxAroundTheInkPerPage) {
  const auto pdf = makePdf({
      {"[0 0 300 400]", 0, blackSquare(10, 20, 1, 400)},
      {"[0 0 300 400]", 0, ""},
      {"[0 0 300 400]", 0, blackSquare(0, 0, 1, 400) + " " + blackSquare(299, 399, 1, 400)},
      // Near-white ink (above 244 in every channel) does not count; grey does.
      {"[0 0 300 400]", 0, "0.97 g 0 0 300 400 re f 0.5 g 100 100 50 10 re f"},
  });
  std::vector<std::pair<int, int>> calls;
  const auto boxes = measureContentBounds(pdf, [&](int page, int count) {
    calls.emplace_back(page, count);
  });
  ASSERT_EQ(boxes.size(), 4u);
  ASSERT_TRUE(boxes[0].has_value());
  // Boxes are fractions of the page measured from its top left corner, so the square at 10,20
  // gives 10/300 and 20/400.
  EXPECT_DOUBLE_EQ(boxes[0]->nx, 10.0 / 300);
  EXPECT_DOUBLE_EQ(boxes[0]->ny, 20.0 / 400);
  EXPECT_DOUBLE_EQ(boxes[0]->nw, 1.0 / 300);
  EXPECT_DOUBLE_EQ(boxes[0]->nh, 1.0 / 400);
  EXPECT_FALSE(boxes[1].has_value());
  ASSERT_TRUE(boxes[2].has_value());
  // The squares sit in opposite corners, the second ending at 299 + 1 = 300 and 399 + 1 = 400, so
  // one box has to span both and cover the whole page.
  EXPECT_DOUBLE_EQ(boxes[2]->nx, 0);
  EXPECT_DOUBLE_EQ(boxes[2]->ny, 0);
  EXPECT_DOUBLE_EQ(boxes[2]->nw, 1);
  EXPECT_DOUBLE_EQ(boxes[2]->nh, 1);
  ASSERT_TRUE(boxes[3].has_value());
  EXPECT_DOUBLE_EQ(boxes[3]->nx, 100.0 / 300);
  // The grey bar is given from the bottom edge, so its top is 400 - 100 - 10 = 290 points down.
  // The near-white fill, 0.97 * 255 = about 247, would otherwise stretch the box to the full page.
  EXPECT_DOUBLE_EQ(boxes[3]->ny, 290.0 / 400);
  EXPECT_DOUBLE_EQ(boxes[3]->nw, 50.0 / 300);
  EXPECT_DOUBLE_EQ(boxes[3]->nh, 10.0 / 400);
  // The callback runs once per page in order, with page numbers starting at 1.
  const std::vector<std::pair<int, int>> expected = {{1, 4}, {2, 4}, {3, 4}, {4, 4}};
  EXPECT_EQ(calls, expected);
}

// Every prefix of a valid file, and a few corruptions, must end in pages or a pv::Error.
TEST(DocumentRenderer, TruncatedAndCorruptedFilesNeverCrash) {
  const Bytes pdf = makePdf({{"[0 0 300 400]", 90, blackSquare(10, 10, 50, 400) +
                                                       " BT /F1 12 Tf 20 200 Td (Hello) Tj ET"}});
  std::vector<Bytes> inputs;
  // Cuts at 0, 7, 14 and so on: the first input is empty, and none is the complete file.
  for (std::size_t cut = 0; cut < pdf.size(); cut += 7) inputs.emplace_back(pdf.begin(), pdf.begin() + cut);
  for (std::size_t at = 0; at < pdf.size(); at += 11) {
    Bytes flipped = pdf;
    // XOR with a nonzero mask changes the byte whatever its value, so no input is left intact by
    // accident.
    flipped[at] ^= 0x5A;
    inputs.push_back(std::move(flipped));
  }
  int opened = 0;
  for (const auto& input : inputs) {
    try {
      const auto renderer = DocumentRenderer::open(shared(input), 100);
      for (std::size_t i = 0; i < renderer->meta().size(); ++i) {
        // A damaged file may open and still fail to draw a page. That is accepted for each page on
        // its own, with any pv::Error kind, while other exceptions escape and fail the test.
        try {
          renderer->render(static_cast<int>(i), 100);
        } catch (const Error&) {
        }
      }
      ++opened;
    } catch (const Error& error) {
      // Drawing errors are caught inside the loop, so what arrives here comes from opening, and
      // that must be reported as Parse.
      EXPECT_EQ(error.kind(), Error::Kind::Parse) << error.what();
    }
  }
  // Without this the test would also pass if every input were refused and nothing damaged was ever
  // drawn.
  EXPECT_GT(opened, 0) << "MuPDF repairs at least some of the damage";
}

}  // namespace
}  // namespace pv
