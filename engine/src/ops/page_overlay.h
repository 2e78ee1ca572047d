#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <string>

#include <zlib.h>

// Drawing over existing pages with qpdf: where the page is as the viewer shows it, and how new
// content goes after the page's own without disturbing it. Shared by the page marks and markup.
namespace pv::ops {

// Where an overlay goes on one page: its visible box (the CropBox within the MediaBox) turned
// upright as the viewer shows it. Overlays are laid out on a w × h page with the origin at its
// lower-left corner; `toUser` takes those coordinates into the page's own user space.
struct PageFrame {
  double w = 0;
  double h = 0;
  double toUser[6] = {1, 0, 0, 1, 0, 0};
};

// "page N", one-based, for messages.
std::string pageName(int index);

// The frame of page `index`. Raises Error::Kind::Parse for a page without a usable MediaBox.
PageFrame frameOf(QPDFObjectHandle page, int index);

// `content`, written in the frame's coordinates, placed on the page.
std::string framed(const PageFrame& frame, std::string content);

// The page, or the page-tree node it inherits /Resources from; null when neither has any.
QPDFObjectHandle resourceOwner(QPDFObjectHandle page);

// Puts `object` into `resources` under `category` (/Font, /XObject, /ExtGState) with a name
// starting with `base` that the dictionary does not use yet, and returns that name without the
// slash. The category dictionary is replaced by a copy: it may be shared with other pages.
std::string addResource(QPDFObjectHandle resources, const char* category, const std::string& base,
                        QPDFObjectHandle object);

// A standard 14 font by name with /WinAnsiEncoding, as a new indirect object.
QPDFObjectHandle standardFont(QPDF& pdf, const char* baseFont);

// Compresses overlay streams with one deflate state for the whole document. Left to the writer,
// every small stream gets a compressor of its own, and setting those up took a third of the time
// of marking a 1000-page document (150 of 465 ms).
class Deflater {
 public:
  Deflater();
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  std::string compress(const std::string& data);

 private:
  z_stream stream_{};
};

// Appends overlays to pages of one document: the page's own content is wrapped in q … Q (by two
// streams shared by every page), so that whatever state it leaves behind cannot move the
// overlay, and the overlay follows as a compressed stream of its own.
class OverlayWriter {
 public:
  explicit OverlayWriter(QPDF& pdf) : pdf_(pdf) {}

  void append(QPDFObjectHandle page, const std::string& overlay);

 private:
  QPDF& pdf_;
  QPDFObjectHandle save_;
  QPDFObjectHandle restore_;
  Deflater deflater_;
};

}  // namespace pv::ops
