#include "pdf/qpdf_document.h"

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include "pv/assembly.h"
#include "pv/error.h"
#include "syntax/pdf_number.h"

namespace pv::pdf {
namespace {

void addBlankPage(QPDF& pdf) {
  auto page = QPDFObjectHandle::parse(
      "<< /Type /Page /MediaBox [0 0 " + formatReal(kBlankPageWidth) + " " +
      formatReal(kBlankPageHeight) + "] /Resources << >> >>");
  auto contents = QPDFObjectHandle::newStream(&pdf, "");
  page.replaceKey("/Contents", contents);
  QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
}

}  // namespace

std::unique_ptr<QPDF> load(ByteView bytes, LoadMode mode) {
  auto pdf = std::make_unique<QPDF>();
  pdf->setSuppressWarnings(true);
  try {
    pdf->processMemoryFile("input", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  } catch (const QPDFExc& error) {
    if (error.getErrorCode() == qpdf_e_password) {
      throw Error(Error::Kind::Encrypted,
                  std::string("the document needs a password to open: ") + error.what());
    }
    throw Error(Error::Kind::Parse, error.what());
  } catch (const std::exception& error) {
    throw Error(Error::Kind::Parse, error.what());
  }
  if (mode == LoadMode::Strict && pdf->getTrailer().hasKey("/Encrypt")) {
    throw Error(Error::Kind::Encrypted, "the document is encrypted");
  }
  return pdf;
}

std::unique_ptr<QPDF> createEmpty() {
  auto pdf = std::make_unique<QPDF>();
  pdf->setSuppressWarnings(true);
  pdf->emptyPDF();
  return pdf;
}

void stampProducerAndDates(QPDF& pdf) {
  auto trailer = pdf.getTrailer();
  auto info = trailer.getKey("/Info");
  if (!info.isDictionary()) {
    info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    trailer.replaceKey("/Info", info);
  }
  const auto now = pdfDateNow();
  info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString(kProducer));
  info.replaceKey("/ModDate", QPDFObjectHandle::newString(now));
  if (!info.hasKey("/Creator")) {
    info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString(kProducer));
  }
  if (!info.hasKey("/CreationDate")) {
    info.replaceKey("/CreationDate", QPDFObjectHandle::newString(now));
  }
}

Bytes save(QPDF& pdf, QPDF* encryptionSource) {
  try {
    if (pdf.getAllPages().empty()) addBlankPage(pdf);
    // qpdf's writer fills in /Size only where the trailer already has the key, and a file
    // repaired from one without it would come out with no /Size in its cross-reference stream,
    // which readers reject.
    auto trailer = pdf.getTrailer();
    if (!trailer.hasKey("/Size")) trailer.replaceKey("/Size", QPDFObjectHandle::newInteger(0));
    Bytes out;
    BytesPipeline pipeline(out);
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&pipeline);
    writer.setObjectStreamMode(qpdf_o_generate);
    // Streams are copied as they are: recompressing every stream would cost far more than the
    // few bytes it could save, and never changes what a page shows.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(true);
    if (encryptionSource) {
      writer.copyEncryptionParameters(*encryptionSource);
    } else {
      writer.setPreserveEncryption(false);
    }
    writer.write();
    return out;
  } catch (const Error&) {
    throw;
  } catch (const std::exception& error) {
    throw Error(Error::Kind::Parse, std::string("could not write the document: ") + error.what());
  }
}

int currentRotation(QPDFObjectHandle page) {
  auto rotate = QPDFPageObjectHelper(page).getAttribute("/Rotate", false);
  if (rotate.isInteger()) return rotate.getIntValueAsInt();
  if (rotate.isReal()) return static_cast<int>(rotate.getNumericValue());
  return 0;
}

void appendPage(QPDF& target, QPDF& source, int pageIndex, int addedRotation) {
  const auto& pages = source.getAllPages();
  if (pageIndex < 0 || pageIndex >= static_cast<int>(pages.size())) {
    throw Error(Error::Kind::InvalidArgument,
                "page " + std::to_string(pageIndex) + " is outside a document of " +
                    std::to_string(pages.size()) + " pages");
  }
  QPDFObjectHandle page = pages[static_cast<std::size_t>(pageIndex)];
  // Read before copying: the same source page may be appended again with another rotation, and
  // its copy must start from the source's value, not from an earlier copy's.
  const int rotation = addRotation(currentRotation(page), addedRotation);
  // addPage pushes inherited attributes down in the source, copies the page with everything it
  // references except its /Parent, and shallow-copies a page that is already in the target.
  QPDFPageDocumentHelper(target).addPage(QPDFPageObjectHelper(page), false);
  auto added = target.getAllPages().back();
  if (rotation != 0 || added.hasKey("/Rotate")) {
    added.replaceKey("/Rotate", QPDFObjectHandle::newInteger(rotation));
  }
}

int pageCount(QPDF& pdf) { return static_cast<int>(pdf.getAllPages().size()); }

}  // namespace pv::pdf
