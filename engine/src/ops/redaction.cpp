#include "pv/redaction.h"

#include <libdeflate.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "ops/qpdf_guard.h"
#include "pdf/mupdf_document.h"
#include "pdf/page_copier.h"
#include "pdf/qpdf_document.h"
#include "pv/error.h"
#include "pv/text.h"
#include "render/mupdf_renderer.h"
#include "render/pdf_document.h"
#include "syntax/pdf_number.h"

namespace pv {
namespace {

using BoxesByPage = std::map<int, std::vector<RedactionBox>>;

// libdeflate's level 6: a letter page picture compresses in a few milliseconds either way, and
// the file stays a fraction of level 1's size for pages with photographs.
constexpr int kPictureCompression = 6;

BoxesByPage byPage(const std::vector<RedactionBox>& boxes) {
  BoxesByPage pages;
  for (const auto& box : boxes) pages[box.page].push_back(box);
  return pages;
}

// The bitmap for a page shown w × h points: kRedactionPixelsPerPoint, lowered so that the
// bitmap holds at most kRedactionMaxPixels. Rounding each side up can overshoot the cap by a row
// or a column, which the last loop takes back.
struct PictureSize {
  double scale;
  int width;
  int height;
};

PictureSize pictureSize(double w, double h) {
  double s = kRedactionPixelsPerPoint;
  const double pixels = (w * s) * (h * s);
  if (pixels > static_cast<double>(kRedactionMaxPixels)) {
    s *= std::sqrt(static_cast<double>(kRedactionMaxPixels) / pixels);
  }
  PictureSize size{s, mupdf::pixelsCovering(w * s), mupdf::pixelsCovering(h * s)};
  while (static_cast<long long>(size.width) * size.height > kRedactionMaxPixels) {
    size.scale *= 0.9999;
    size = {size.scale, mupdf::pixelsCovering(w * size.scale),
            mupdf::pixelsCovering(h * size.scale)};
  }
  return size;
}

// Rows of RGB samples, each led by the PNG "Up" filter byte, deflated: a page picture as PNG
// stores it, which a PDF reader decodes with /Predictor 15.
class PictureEncoder {
 public:
  PictureEncoder() : compressor_(libdeflate_alloc_compressor(kPictureCompression)) {
    if (compressor_ == nullptr) throw Error(Error::Kind::Internal, "cannot start the compressor");
  }
  ~PictureEncoder() { libdeflate_free_compressor(compressor_); }
  PictureEncoder(const PictureEncoder&) = delete;
  PictureEncoder& operator=(const PictureEncoder&) = delete;

  Bytes encode(const render::RgbView& image) {
    const auto row = static_cast<std::size_t>(image.width) * 3;
    filtered_.resize((row + 1) * static_cast<std::size_t>(image.height));
    std::uint8_t* out = filtered_.data();
    for (int y = 0; y < image.height; ++y) {
      const std::uint8_t* line = image.pixels + y * image.stride;
      const std::uint8_t* above = y > 0 ? line - image.stride : nullptr;
      *out++ = 2;
      for (std::size_t x = 0; x < row; ++x) {
        *out++ = static_cast<std::uint8_t>(line[x] - (above ? above[x] : 0));
      }
    }
    Bytes packed(libdeflate_zlib_compress_bound(compressor_, filtered_.size()));
    const std::size_t length = libdeflate_zlib_compress(
        compressor_, filtered_.data(), filtered_.size(), packed.data(), packed.size());
    if (length == 0) throw Error(Error::Kind::Internal, "cannot compress a page picture");
    packed.resize(length);
    return packed;
  }

 private:
  libdeflate_compressor* compressor_;
  Bytes filtered_;
};

// Fills each box with opaque black, one pixel beyond its edges on every side. Every pixel the
// widened box touches is filled whole: a pixel half covered would keep half of what it showed.
void burnBoxes(render::RgbView image, std::uint8_t* pixels,
               const std::vector<RedactionBox>& boxes) {
  const double W = image.width;
  const double H = image.height;
  for (const auto& box : boxes) {
    const double x0 = box.nx * W - 1;
    const double y0 = box.ny * H - 1;
    const double x1 = x0 + box.nw * W + 2;
    const double y1 = y0 + box.nh * H + 2;
    if (!(x1 > x0 && y1 > y0)) continue;  // an empty box, or one that is not a number
    const int left = static_cast<int>(std::clamp(std::floor(x0), 0.0, W));
    const int right = static_cast<int>(std::clamp(std::ceil(x1), 0.0, W));
    const int top = static_cast<int>(std::clamp(std::floor(y0), 0.0, H));
    const int bottom = static_cast<int>(std::clamp(std::ceil(y1), 0.0, H));
    for (int y = top; y < bottom; ++y) {
      std::memset(pixels + y * image.stride + left * 3, 0,
                  static_cast<std::size_t>(right - left) * 3);
    }
  }
}

// Adds a page of w × h points that shows nothing but the picture, drawn over all of it.
void addPicturePage(QPDF& pdf, Bytes packed, int width, int height, double w, double h) {
  auto data = std::make_shared<Buffer>(packed.size());
  std::memcpy(data->getBuffer(), packed.data(), packed.size());
  auto image = QPDFObjectHandle::newStream(&pdf);
  image.replaceStreamData(data, QPDFObjectHandle::newName("/FlateDecode"),
                          QPDFObjectHandle::parse("<< /Predictor 15 /Colors 3 /BitsPerComponent 8 "
                                                  "/Columns " +
                                                  pdf::formatInteger(width) + " >>"));
  auto dict = image.getDict();
  for (const auto& [key, value] :
       {std::pair<const char*, QPDFObjectHandle>{"/Type", QPDFObjectHandle::newName("/XObject")},
        {"/Subtype", QPDFObjectHandle::newName("/Image")},
        {"/Width", QPDFObjectHandle::newInteger(width)},
        {"/Height", QPDFObjectHandle::newInteger(height)},
        {"/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB")},
        {"/BitsPerComponent", QPDFObjectHandle::newInteger(8)}}) {
    dict.replaceKey(key, value);
  }
  // The renderer measures pages in single precision: 595.28 comes back as 595.280029.
  const std::string W = pdf::formatReal(w, 4);
  const std::string H = pdf::formatReal(h, 4);
  auto page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + W + " " + H +
                                      "] /Resources << /XObject << >> >> >>");
  page.getKey("/Resources").getKey("/XObject").replaceKey("/Page", pdf.makeIndirectObject(image));
  page.replaceKey("/Contents", QPDFObjectHandle::newStream(
                                   &pdf, "q " + W + " 0 0 " + H + " 0 0 cm /Page Do Q\n"));
  QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
}

// The redacted pages as pictures, one page each in the order of the source, in a document of
// their own: the page copier then takes them from there as it takes the source's other pages.
Bytes picturePages(ByteView input, const BoxesByPage& boxes, int pageCount) {
  auto renderer = render::MupdfRenderer::open(nullptr, input, 800, std::nullopt);
  auto pictures = pdf::createEmpty();
  PictureEncoder encoder;
  for (const auto& [index, onPage] : boxes) {
    if (index < 0 || index >= pageCount) continue;
    const fz_rect& bounds = renderer->pageBounds(index);
    const double w = mupdf::rectWidth(bounds);
    const double h = mupdf::rectHeight(bounds);
    if (!(w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h))) {
      throw Error(Error::Kind::Parse, "page " + pdf::formatInteger(index + 1) + " has no size");
    }
    const auto size = pictureSize(w, h);
    // The viewer's limit: a page that takes longer to draw than the viewer allowed was never
    // shown to the user, and a hostile page must not hold an engine thread for ever.
    auto raster =
        renderer->drawAtScale(index, size.scale, size.width, size.height, kRenderTimeLimitMs);
    // The renderer hands out its pixmap; its samples are ours to change.
    auto* samples = const_cast<std::uint8_t*>(raster.view.pixels);
    burnBoxes(raster.view, samples, onPage);
    Bytes packed = encoder.encode(raster.view);
    raster = {};  // one page's bitmap at a time
    addPicturePage(*pictures, std::move(packed), size.width, size.height, w, h);
  }
  return pdf::save(*pictures);
}

// A device that only counts the images a page draws, wherever they come from: external
// objects, inline images, patterns, annotation appearances.
struct ImageCounter {
  fz_device super;
  int images;
};

void countImage(fz_context*, fz_device* device, fz_image*, fz_matrix, float, fz_color_params) {
  ++reinterpret_cast<ImageCounter*>(device)->images;
}
void countImageMask(fz_context*, fz_device* device, fz_image*, fz_matrix, fz_colorspace*,
                    const float*, float, fz_color_params) {
  ++reinterpret_cast<ImageCounter*>(device)->images;
}
void countClipImageMask(fz_context*, fz_device* device, fz_image*, fz_matrix, fz_rect) {
  ++reinterpret_cast<ImageCounter*>(device)->images;
}

struct PageInventory {
  int drawnImages;
  int listedImages;  // image XObjects in the page's resources
  int otherListed;   // form XObjects and patterns in them
  int annotations;
};

// Plain C between fz_try and fz_catch. False when MuPDF raised.
bool takeInventory(fz_context* ctx, fz_document* doc, int index, PageInventory* out) {
  fz_page* page = nullptr;
  fz_device* device = nullptr;
  fz_var(page);
  fz_var(device);
  fz_try(ctx) {
    page = fz_load_page(ctx, doc, index);
    auto* counter = fz_new_derived_device(ctx, ImageCounter);
    device = &counter->super;
    device->fill_image = countImage;
    device->fill_image_mask = countImageMask;
    device->clip_image_mask = countClipImageMask;
    fz_run_page(ctx, page, device, fz_identity, nullptr);
    fz_close_device(ctx, device);
    out->drawnImages = counter->images;

    pdf_obj* obj = pdf_page_from_fz_page(ctx, page)->obj;
    pdf_obj* annots = pdf_dict_get(ctx, obj, PDF_NAME(Annots));
    out->annotations = pdf_is_array(ctx, annots) ? pdf_array_len(ctx, annots) : annots ? 1 : 0;
    pdf_obj* resources = pdf_dict_get_inheritable(ctx, obj, PDF_NAME(Resources));
    pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    for (int i = 0; i < pdf_dict_len(ctx, xobjects); ++i) {
      pdf_obj* xobject = pdf_dict_get_val(ctx, xobjects, i);
      if (pdf_name_eq(ctx, pdf_dict_get(ctx, xobject, PDF_NAME(Subtype)), PDF_NAME(Image))) {
        ++out->listedImages;
      } else {
        ++out->otherListed;
      }
    }
    out->otherListed += pdf_dict_len(ctx, pdf_dict_get(ctx, resources, PDF_NAME(Pattern)));
  }
  fz_always(ctx) {
    fz_drop_device(ctx, device);
    fz_drop_page(ctx, page);
  }
  fz_catch(ctx) { return false; }
  return true;
}

}  // namespace

Bytes redactPages(ByteView input, const std::vector<RedactionBox>& boxes) {
  const pdf::ClassicNumbers numbers;
  return ops::qpdfErrorsAsParse([&] {
    const auto source = pdf::MupdfDocument::open(input, pdf::LoadMode::Strict);
    const BoxesByPage pages = byPage(boxes);
    const Bytes pictureBytes = picturePages(input, pages, source->pageCount());
    const auto pictures = pdf::MupdfDocument::open(pictureBytes, pdf::LoadMode::Strict);

    std::vector<pdf::PageCopy> copies;
    int picture = 0;
    for (int i = 0; i < source->pageCount(); ++i) {
      if (pages.contains(i)) {
        copies.push_back({pictures.get(), picture++});
      } else {
        copies.push_back({source.get(), i});
      }
    }
    return pdf::writePageCopies(copies, pdf::pdfDateNow(), pdf::newFileId(),
                                pdf::NewInformation::Blanked);
  });
}

RedactionCheck verifyRedaction(ByteView pdf, const std::vector<RedactionBox>& boxes) {
  RedactionCheck check;
  std::vector<int> pages;
  for (const auto& [index, onPage] : byPage(boxes)) pages.push_back(index);
  if (pages.empty()) {
    check.passed = true;
    return check;
  }

  TextOptions options;
  options.onlyPages = pages;
  const auto text = extractText(pdf, 800, options);
  for (const int index : pages) {
    if (index >= 0 && index < static_cast<int>(text.pages.size())) {
      check.spans += static_cast<int>(text.pages[static_cast<std::size_t>(index)].spans.size());
    }
  }

  const auto document = mupdf::PdfDocument::open(pdf);
  fz_context* ctx = mupdf::threadContext();
  for (const int index : pages) {
    if (index < 0 || index >= document->pageCount()) continue;
    PageInventory inventory{};
    if (!takeInventory(ctx, document->get(), index, &inventory)) {
      mupdf::raiseCaught(ctx, Error::Kind::Parse,
                         "cannot read page " + pdf::formatInteger(index + 1));
    }
    // The page picture is one image, listed once and drawn once; everything else is stray.
    check.strayImages += std::max(0, inventory.drawnImages - 1) +
                         std::max(0, inventory.listedImages - 1) + inventory.otherListed;
    check.annotations += inventory.annotations;
  }
  check.passed = check.spans == 0 && check.strayImages == 0 && check.annotations == 0;
  return check;
}

}  // namespace pv
