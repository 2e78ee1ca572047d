#include "pv/compress.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "ops/qpdf_guard.h"
#include "pdf/qpdf_document.h"
#include "pv/error.h"
#include "render/image_encode.h"
#include "render/mupdf_renderer.h"
#include "syntax/pdf_number.h"

namespace pv {
namespace {

// The JPEG of one page, and the page's displayed size in points.
struct PagePicture {
  Bytes jpeg;
  int wPx = 0;
  int hPx = 0;
  double wPt = 0;
  double hPt = 0;
};

std::string num(double value) { return pdf::formatReal(value, 4); }

// The source as qpdf reads it when it carries an /Encrypt entry, so that the pictures can be
// encrypted the same way; nothing for a source without one. The renderer opens an
// owner-restricted file without a password, and a result written without its encryption would
// hand back the document with its restrictions lifted.
std::unique_ptr<QPDF> encryptionSource(ByteView input) {
  std::unique_ptr<QPDF> source;
  try {
    source = pdf::load(input, pdf::LoadMode::Lenient);
  } catch (const Error& error) {
    // A file qpdf cannot read has no encryption it could carry over: refuse it when it might
    // be encrypted, else picture it as the renderer reads it.
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    if (error.kind() == Error::Kind::Parse && text.find("/Encrypt") == std::string_view::npos) {
      return nullptr;
    }
    throw Error(Error::Kind::Encrypted,
                std::string("cannot keep the document's encryption: ") + error.what());
  }
  if (!source->isEncrypted()) return nullptr;
  return source;
}

PagePicture picture(render::MupdfRenderer& renderer, int index, int width, int quality) {
  PagePicture page;
  {
    // The raster is over opaque white already, so transparent areas come out white; it is
    // dropped at the end of this block, before the next page is drawn.
    // No time limit: the user started this job and watches its progress, and one slow page
    // must not undo the minutes spent on the others.
    const auto raster = renderer.draw(index, width, std::nullopt);
    page.jpeg = render::encodeJpeg(raster.view, quality);
    page.wPx = raster.view.width;
    page.hPx = raster.view.height;
  }
  const fz_rect& bounds = renderer.pageBounds(index);
  page.wPt = mupdf::rectWidth(bounds);
  page.hPt = mupdf::rectHeight(bounds);
  return page;
}

// A page of the picture's size in points showing nothing but the picture.
void addPicturePage(QPDF& pdf, PagePicture&& picture) {
  auto data = std::make_shared<Buffer>(picture.jpeg.size());
  std::memcpy(data->getBuffer(), picture.jpeg.data(), picture.jpeg.size());
  picture.jpeg = Bytes();
  auto image = QPDFObjectHandle::newStream(&pdf);
  image.replaceStreamData(data, QPDFObjectHandle::newName("/DCTDecode"),
                          QPDFObjectHandle::newNull());
  auto dict = image.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  dict.replaceKey("/Width", QPDFObjectHandle::newInteger(picture.wPx));
  dict.replaceKey("/Height", QPDFObjectHandle::newInteger(picture.hPx));
  dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
  dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));

  const std::string w = num(picture.wPt);
  const std::string h = num(picture.hPt);
  auto page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + w + " " + h +
                                      "] /Resources << /XObject << >> >> >>");
  page.getKey("/Resources").getKey("/XObject").replaceKey("/Im0", image);
  page.replaceKey("/Contents", QPDFObjectHandle::newStream(
                                   &pdf, "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q\n"));
  QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
}

// The pictured document, or nothing once its pictures alone reach `stopAt` bytes; `size` is its
// size, or the pictures' size when it stopped.
struct Pictured {
  std::optional<Bytes> bytes;
  std::size_t size = 0;
};

Pictured picturePages(ByteView input, const CompressionLevel& level,
                      const std::function<void(int, int)>& progress, std::size_t stopAt) {
  if (level.width <= 0 || level.width > render::MupdfRenderer::kMaxSide ||
      !(level.quality > 0 && level.quality <= 1)) {
    throw Error(Error::Kind::InvalidArgument,
                "compression needs a width in pixels and a quality above 0 up to 1");
  }
  const int quality = static_cast<int>(std::lround(level.quality * 100));
  const pdf::ClassicNumbers numbers;
  // The source is only drawn, never parsed for writing: what the renderer opens is compressed.
  const auto renderer = render::MupdfRenderer::open(nullptr, input, level.width, {});
  const auto encryption = encryptionSource(input);
  auto result = pdf::createEmpty();
  const int count = renderer->pageCount();
  std::size_t pictures = 0;
  for (int i = 0; i < count; ++i) {
    auto page = picture(*renderer, i, level.width, quality);
    pictures += page.jpeg.size();
    if (pictures >= stopAt) return {std::nullopt, pictures};
    ops::qpdfErrorsAsParse([&] { addPicturePage(*result, std::move(page)); });
    if (progress) progress(i + 1, count);
  }
  auto bytes = ops::qpdfErrorsAsParse([&] {
    pdf::stampProducerAndDates(*result);
    return pdf::save(*result, encryption.get());
  });
  const std::size_t size = bytes.size();
  return {std::move(bytes), size};
}

}  // namespace

std::optional<CompressionLevel> compressionLevelNamed(std::string_view name) {
  if (name == "light") return kCompressLight;
  if (name == "strong") return kCompressStrong;
  return std::nullopt;
}

Bytes compressPages(ByteView input, const CompressionLevel& level,
                    const std::function<void(int, int)>& progress) {
  return *picturePages(input, level, progress, SIZE_MAX).bytes;
}

CompressOutcome compressIfSmaller(ByteView input, const CompressionLevel& level,
                                  const std::function<void(int, int)>& progress) {
  // Stopping once the pictures outweigh the source spares drawing the rest of a long text
  // document (a 10 MB manual would come to 347 MB) only to throw the result away.
  auto pictured = picturePages(input, level, progress, input.size());
  CompressOutcome outcome{std::nullopt, input.size(), pictured.size};
  if (pictured.bytes && pictured.size < input.size()) outcome.bytes = std::move(pictured.bytes);
  return outcome;
}

}  // namespace pv
