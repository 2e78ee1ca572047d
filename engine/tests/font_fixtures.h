#pragma once

// One-page PDFs that draw text in a font of the test's choosing, made with qpdf so each test
// shows the font's structure.
#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pv/bytes.h"

namespace pv::test {

inline const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* kNimbusRoman = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1";

inline Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path << " is missing (scripts/install-deps.sh installs it)";
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The font the page calls /F1: a simple font with WinAnsiEncoding, its program embedded under
// `fileKey` (/FontFile2 for TrueType, /FontFile for Type 1) or not embedded at all.
struct FontSpec {
  std::string subtype = "/TrueType";
  std::string baseFont = "DejaVuSans";
  const char* fileKey = "/FontFile2";
  Bytes program = {};
};

// One page with `boxes` (MediaBox, CropBox, Rotate) drawing `content`, which can use /F1 (the
// font) and /F2 (Helvetica, not embedded).
inline Bytes pageWithFont(const FontSpec& spec, const std::string& content,
                          const std::string& boxes = "/MediaBox [0 0 612 792]") {
  QPDF pdf;
  pdf.emptyPDF();
  auto font = QPDFObjectHandle::parse("<< /Type /Font /Encoding /WinAnsiEncoding >>");
  font.replaceKey("/Subtype", QPDFObjectHandle::newName(spec.subtype));
  font.replaceKey("/BaseFont", QPDFObjectHandle::newName("/" + spec.baseFont));
  if (spec.fileKey != nullptr) {
    auto data = std::make_shared<Buffer>(spec.program.size());
    std::memcpy(data->getBuffer(), spec.program.data(), spec.program.size());
    auto file = QPDFObjectHandle::newStream(&pdf);
    file.replaceStreamData(data, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    auto descriptor = QPDFObjectHandle::parse(
        "<< /Type /FontDescriptor /Flags 32 /FontBBox [-200 -250 1100 950] /ItalicAngle 0 "
        "/Ascent 900 /Descent -220 /CapHeight 700 /StemV 80 >>");
    descriptor.replaceKey("/FontName", QPDFObjectHandle::newName("/" + spec.baseFont));
    descriptor.replaceKey(spec.fileKey, pdf.makeIndirectObject(file));
    font.replaceKey("/FontDescriptor", pdf.makeIndirectObject(descriptor));
  }
  auto helvetica = QPDFObjectHandle::parse(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  auto page = QPDFObjectHandle::parse("<< /Type /Page " + boxes + " >>");
  auto fonts = QPDFObjectHandle::newDictionary();
  fonts.replaceKey("/F1", pdf.makeIndirectObject(font));
  fonts.replaceKey("/F2", pdf.makeIndirectObject(helvetica));
  auto resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/Font", fonts);
  page.replaceKey("/Resources", resources);
  page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
  pdf.addPage(pdf.makeIndirectObject(page), false);
  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  writer.write();
  auto buffer = writer.getBufferSharedPointer();
  return Bytes(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
}

}  // namespace pv::test
