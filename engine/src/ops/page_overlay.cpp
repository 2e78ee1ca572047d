/*
 * Finds the visible box of a page and adds new drawing behind the content the page already has. A
 * caller lays its drawing out upright on the page's frame, has the frame's matrix put in front of
 * it, and passes the result to the writer. Finding and naming resources is the caller's own step,
 * because the writer changes nothing but /Contents. The writer keeps its bracket streams and
 * compressor between pages, so one writer serves one document.
 */
#include "ops/page_overlay.h"

#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "pdf/qpdf_document.h"
#include "pv/error.h"
#include "syntax/pdf_number.h"

namespace pv::ops {
namespace {

using Rectangle = QPDFObjectHandle::Rectangle;

// Orders the corners, so that [612 792 0 0] becomes 0 0 612 792. Gives nothing for a value that is
// not a rectangle or holds a number that is not finite.
std::optional<Rectangle> finiteBox(QPDFObjectHandle box) {
  if (!box.isRectangle()) return std::nullopt;
  const auto r = box.getArrayAsRectangle();
  if (!std::isfinite(r.llx) || !std::isfinite(r.lly) || !std::isfinite(r.urx) ||
      !std::isfinite(r.ury)) {
    return std::nullopt;
  }
  return Rectangle(std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx),
                   std::max(r.lly, r.ury));
}

}  // namespace

std::string pageName(int index) { return "page " + pdf::formatInteger(index + 1); }

PageFrame frameOf(QPDFObjectHandle page, int index) {
  QPDFPageObjectHelper helper(page);
  // Passing false keeps qpdf from copying an inherited or shared box into the page, so measuring
  // leaves the page as it was.
  const auto media = finiteBox(helper.getAttribute("/MediaBox", false));
  if (!media) throw Error(Error::Kind::Parse, pageName(index) + " has no usable MediaBox");
  // A CropBox that does not overlap the MediaBox is ignored, as viewers do.
  Rectangle box = *media;
  if (const auto crop = finiteBox(helper.getAttribute("/CropBox", false))) {
    const Rectangle cut(std::max(media->llx, crop->llx), std::max(media->lly, crop->lly),
                        std::min(media->urx, crop->urx), std::min(media->ury, crop->ury));
    // A crop that merely touches the MediaBox leaves a cut without width or height, and then the
    // whole MediaBox stands.
    if (cut.llx < cut.urx && cut.lly < cut.ury) box = cut;
  }
  const double boxW = box.urx - box.llx;
  const double boxH = box.ury - box.lly;
  // Two finite corners can lie so far apart that their difference overflows to infinity.
  if (!std::isfinite(boxW) || !std::isfinite(boxH)) {
    throw Error(Error::Kind::Parse, pageName(index) + " has an unusable MediaBox");
  }
  // The viewer turns the page clockwise by /Rotate; the matrices turn the upright layout back.
  const int rotate = ((pdf::currentRotation(page) % 360) + 360) % 360;
  // With box 0 0 612 792 and a turn of 90, the frame is 792 by 612 and its origin maps to user
  // point (612, 0), the corner the turn brings to the lower left. An angle of -90 arrives here as
  // 270; one that is no multiple of 90 counts as upright.
  switch (rotate) {
    case 90:
      return {boxH, boxW, {0, 1, -1, 0, box.urx, box.lly}};
    case 180:
      return {boxW, boxH, {-1, 0, 0, -1, box.urx, box.ury}};
    case 270:
      return {boxH, boxW, {0, -1, 1, 0, box.llx, box.ury}};
    default:
      return {boxW, boxH, {1, 0, 0, 1, box.llx, box.lly}};
  }
}

std::string framed(const PageFrame& frame, std::string content) {
  const double identity[6] = {1, 0, 0, 1, 0, 0};
  if (std::equal(std::begin(frame.toUser), std::end(frame.toUser), identity)) return content;
  std::string out = "q\n";
  for (const double value : frame.toUser) out += pdf::formatReal(value) + " ";
  // Q follows the content directly, so the content has to end in white space.
  out += "cm\n" + content + "Q\n";
  return out;
}

QPDFObjectHandle resourceOwner(QPDFObjectHandle page) {
  std::set<QPDFObjGen> seen;
  for (auto node = page; node.isDictionary(); node = node.getKey("/Parent")) {
    // The nearest node wins: a page's own /Resources hides those of its ancestors completely.
    if (node.hasKey("/Resources")) return node;
    // A /Parent chain that loops is damage; such a page has no resources to inherit.
    if (node.isIndirect() && !seen.insert(node.getObjGen()).second) break;
  }
  return QPDFObjectHandle::newNull();
}

std::string addResource(QPDFObjectHandle resources, const char* category, const std::string& base,
                        QPDFObjectHandle object) {
  auto existing = resources.getKey(category);
  auto dict = existing.isDictionary() ? existing.shallowCopy() : QPDFObjectHandle::newDictionary();
  std::string name = base;
  // If PvT is taken, PvT1 is tried next, then PvT2, until a name is free.
  for (int n = 1; dict.hasKey("/" + name); ++n) name = base + pdf::formatInteger(n);
  dict.replaceKey("/" + name, object);
  resources.replaceKey(category, dict);
  return name;
}

QPDFObjectHandle standardFont(QPDF& pdf, const char* baseFont) {
  return pdf.makeIndirectObject(
      QPDFObjectHandle::parse(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + baseFont +
                              " /Encoding /WinAnsiEncoding >>"));
}

Deflater::Deflater() {
  if (deflateInit(&stream_, Z_DEFAULT_COMPRESSION) != Z_OK) {
    throw Error(Error::Kind::Internal, "cannot start the deflate compressor");
  }
}

Deflater::~Deflater() { deflateEnd(&stream_); }

std::string Deflater::compress(const std::string& data) {
  // Clears what the previous stream left behind, including total_out, which gives the result its
  // length below.
  deflateReset(&stream_);
  // An output buffer of the bound's size lets a single Z_FINISH call complete the stream, so any
  // other outcome is an error.
  std::string out(deflateBound(&stream_, static_cast<uLong>(data.size())), '\0');
  // zlib's input pointer is not const, but deflate only reads through it.
  stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream_.avail_in = static_cast<uInt>(data.size());
  stream_.next_out = reinterpret_cast<Bytef*>(out.data());
  stream_.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream_, Z_FINISH) != Z_STREAM_END) {
    throw Error(Error::Kind::Internal, "cannot compress a content stream");
  }
  out.resize(stream_.total_out);
  return out;
}

void OverlayWriter::append(QPDFObjectHandle page, const std::string& overlay) {
  // Made at the first overlay and reused for later pages.
  if (!save_.isInitialized()) {
    save_ = QPDFObjectHandle::newStream(&pdf_, "q\n");
    // The leading newline keeps Q apart from the last token of the page's content.
    restore_ = QPDFObjectHandle::newStream(&pdf_, "\nQ\n");
  }
  auto contents = QPDFObjectHandle::newArray();
  contents.appendItem(save_);
  // Only streams draw; anything else a damaged /Contents holds would make the result invalid.
  auto old = page.getKey("/Contents");
  if (old.isArray()) {
    for (int i = 0; i < old.getArrayNItems(); ++i) {
      if (old.getArrayItem(i).isStream()) contents.appendItem(old.getArrayItem(i));
    }
  } else if (old.isStream()) {
    contents.appendItem(old);
  }
  contents.appendItem(restore_);
  auto stream = QPDFObjectHandle::newStream(&pdf_);
  stream.replaceStreamData(deflater_.compress(overlay), QPDFObjectHandle::newName("/FlateDecode"),
                           QPDFObjectHandle::newNull());
  contents.appendItem(stream);
  // A second overlay on the same page wraps the first one together with the old content.
  page.replaceKey("/Contents", contents);
}

}  // namespace pv::ops
