/*
 * Builds a new PDF with one page for each image. embed turns the bytes into an image object,
 * keeping a JPEG's compressed data as it is and decoding PNG and WebP to samples, and reports the
 * size in pixels. addImagePage then draws that object on a page of its own. imagesToPdf and
 * scanToPdf differ mainly in how they size the page from those pixels.
 */
#include "pv/images.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "image/decoded_image.h"
#include "ops/qpdf_guard.h"
#include "pdf/qpdf_document.h"
#include "pv/error.h"
#include "syntax/pdf_number.h"

namespace pv {
namespace {

// A4 in points of 1/72 inch: 210 mm / 25.4 × 72 = 595.28.
constexpr double kA4Short = 595.28;
constexpr double kA4Long = 841.89;
constexpr double kScanMargin = 18;

enum class Encoding { Png, Jpeg, Webp };

// The suffix must be lower case, as the name alone is lowered. The size test comes first because
// the subtraction after it would wrap for a name shorter than the suffix.
bool endsWith(std::string name, std::string_view suffix) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Either the type or the extension is enough; when neither is known the image is taken for a JPEG.
Encoding encodingOf(const std::string& type, const std::string& name) {
  if (type == "image/png" || endsWith(name, ".png")) return Encoding::Png;
  if (type == "image/webp" || endsWith(name, ".webp")) return Encoding::Webp;
  return Encoding::Jpeg;
}

// Copies the bytes, so the stream does not need the caller's memory to last until saving. memcpy
// must not get a null pointer even for zero bytes, hence the test.
std::shared_ptr<Buffer> buffer(ByteView bytes) {
  auto out = std::make_shared<Buffer>(bytes.size());
  if (!bytes.empty()) std::memcpy(out->getBuffer(), bytes.data(), bytes.size());
  return out;
}

QPDFObjectHandle imageStream(QPDF& pdf, int width, int height, const char* colourSpace, ByteView data,
                             const char* filter) {
  auto stream = QPDFObjectHandle::newStream(&pdf);
  // replaceDict throws away what the dictionary held, so it has to come before the keys below.
  stream.replaceDict(QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Image /BitsPerComponent 8 >>"));
  auto dict = stream.getDict();
  dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
  dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
  dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(colourSpace));
  // With a filter the bytes are kept as they are; without one the writer compresses the samples.
  stream.replaceStreamData(buffer(data), filter ? QPDFObjectHandle::newName(filter) : QPDFObjectHandle::newNull(),
                           QPDFObjectHandle::newNull());
  return stream;
}

// The image as a PDF image object, with a soft mask for its alpha.
QPDFObjectHandle embed(QPDF& pdf, Encoding encoding, ByteView bytes, int* width, int* height) {
  if (encoding == Encoding::Jpeg) {
    const auto jpeg = image::readJpeg(bytes);
    *width = jpeg.width;
    *height = jpeg.height;
    const char* space = jpeg.components == 1 ? "/DeviceGray" : jpeg.components == 3 ? "/DeviceRGB" : "/DeviceCMYK";
    auto stream = imageStream(pdf, jpeg.width, jpeg.height, space, bytes, "/DCTDecode");
    if (jpeg.adobeInverted) {
      // One pair for each of the four CMYK components, mapping a stored 0 to 1 and 255 to 0.
      stream.getDict().replaceKey("/Decode", QPDFObjectHandle::parse("[1 0 1 0 1 0 1 0]"));
    }
    return pdf.makeIndirectObject(stream);
  }
  const auto pixels = encoding == Encoding::Png ? image::decodePng(bytes) : image::decodeWebp(bytes);
  *width = pixels.width;
  *height = pixels.height;
  auto stream = imageStream(pdf, pixels.width, pixels.height, pixels.components == 1 ? "/DeviceGray" : "/DeviceRGB",
                            pixels.samples, nullptr);
  if (!pixels.alpha.empty()) {
    auto mask = imageStream(pdf, pixels.width, pixels.height, "/DeviceGray", pixels.alpha, nullptr);
    stream.getDict().replaceKey("/SMask", pdf.makeIndirectObject(mask));
  }
  return pdf.makeIndirectObject(stream);
}

// A page of `pageWidth` × `pageHeight` points with the image drawn at (x, y), `w` × `h`.
QPDFObjectHandle addImagePage(QPDF& pdf, QPDFObjectHandle image, double pageWidth, double pageHeight,
                              double x, double y, double w, double h) {
  using pdf::formatReal;
  // An image fills the unit square, so the matrix scales it to w × h and moves it: 200 × 100 at
  // (18, 30) needs 200 0 0 100 18 30.
  const std::string content = "q " + formatReal(w) + " 0 0 " + formatReal(h) + " " + formatReal(x) + " " +
                              formatReal(y) + " cm /Im0 Do Q\n";
  auto page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + formatReal(pageWidth) + " " +
                                      formatReal(pageHeight) + "] >>");
  auto resources = QPDFObjectHandle::newDictionary();
  auto xobjects = QPDFObjectHandle::newDictionary();
  // The fixed name cannot clash, since each page gets resources of its own.
  xobjects.replaceKey("/Im0", image);
  resources.replaceKey("/XObject", xobjects);
  page.replaceKey("/Resources", resources);
  page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
  auto indirect = pdf.makeIndirectObject(page);
  // false appends at the end, so pages follow the order of the images.
  QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(indirect), false);
  return indirect;
}

}  // namespace

Bytes imagesToPdf(const std::vector<ImageEntry>& entries) {
  // Checked for the whole list before any image is decoded. -90 passes, as its remainder is 0.
  for (const auto& entry : entries) {
    if (entry.rotation % 90 != 0) {
      throw Error(Error::Kind::InvalidArgument, "rotation must be a quarter turn, not " + std::to_string(entry.rotation));
    }
  }
  return ops::qpdfErrorsAsParse([&] {
    auto pdf = pdf::createEmpty();
    for (const auto& entry : entries) {
      int width = 0, height = 0;
      auto image = embed(*pdf, encodingOf(entry.type, entry.name), entry.bytes, &width, &height);
      // One pixel becomes one point: 1200 × 800 pixels make a page of 1200 × 800 points.
      auto page = addImagePage(*pdf, image, width, height, 0, 0, width, height);
      // -90 becomes 270; 360 becomes 0 and writes no /Rotate.
      const int rotation = ((entry.rotation % 360) + 360) % 360;
      if (rotation != 0) page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(rotation));
    }
    pdf::stampProducerAndDates(*pdf);
    return pdf::save(*pdf);
  });
}

Bytes scanToPdf(const std::vector<ScanImage>& images, ScanPageSize size,
                const std::function<void(int, int)>& progress) {
  return ops::qpdfErrorsAsParse([&] {
    auto pdf = pdf::createEmpty();
    const int total = static_cast<int>(images.size());
    for (int i = 0; i < total; ++i) {
      const auto& scan = images[static_cast<std::size_t>(i)];
      int width = 0, height = 0;
      auto image = embed(*pdf, scan.type == "image/png" ? Encoding::Png : Encoding::Jpeg, scan.bytes, &width, &height);
      if (size == ScanPageSize::Match) {
        addImagePage(*pdf, image, width, height, 0, 0, width, height);
      } else {
        const bool landscape = width > height;
        const double pageWidth = landscape ? kA4Long : kA4Short;
        const double pageHeight = landscape ? kA4Short : kA4Long;
        // The smaller ratio keeps the proportions and fits both ways; small images are enlarged
        // too. For 1000 × 1500 pixels the ratios are 559.28 / 1000 and 805.89 / 1500. The second,
        // about 0.537, wins, so centring leaves 18 points above and below and about 29 at the
        // sides.
        const double scale = std::min((pageWidth - 2 * kScanMargin) / width, (pageHeight - 2 * kScanMargin) / height);
        const double drawnWidth = width * scale;
        const double drawnHeight = height * scale;
        addImagePage(*pdf, image, pageWidth, pageHeight, (pageWidth - drawnWidth) / 2,
                     (pageHeight - drawnHeight) / 2, drawnWidth, drawnHeight);
      }
      // Called after the page is added, so the count runs from 1 to total; an empty callback is
      // skipped.
      if (progress) progress(i + 1, total);
    }
    pdf::stampProducerAndDates(*pdf);
    return pdf::save(*pdf);
  });
}

}  // namespace pv
