#include "pv/security.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>

#include "pdf/qpdf_document.h"
#include "pv/error.h"

namespace pv {
namespace {

constexpr const char* kPasswordNeeded = "This PDF is protected by a password. Enter it to continue.";
constexpr const char* kPasswordWrong = "The password is incorrect.";
constexpr const char* kDamaged = "This file is damaged or is not a PDF.";

// Opens with `password` (qpdf tries it as user and as owner password). qpdf raises the same
// error for a missing and a wrong password, so the two are told apart by whether one was given.
std::unique_ptr<QPDF> openWithPassword(ByteView pdf, const std::optional<std::string>& password) {
  auto doc = std::make_unique<QPDF>();
  doc->setSuppressWarnings(true);
  try {
    doc->processMemoryFile("input", reinterpret_cast<const char*>(pdf.data()), pdf.size(),
                           password ? password->c_str() : nullptr);
  } catch (const QPDFExc& error) {
    if (error.getErrorCode() == qpdf_e_password) {
      throw Error(password && !password->empty() ? Error::Kind::PasswordWrong
                                                 : Error::Kind::PasswordNeeded,
                  password && !password->empty() ? kPasswordWrong : kPasswordNeeded);
    }
    throw Error(Error::Kind::Parse, kDamaged);
  } catch (const std::exception&) {
    throw Error(Error::Kind::Parse, kDamaged);
  }
  return doc;
}

// Writes the whole document with object streams; `encrypt` sets the writer's encryption.
template <typename Encrypt>
Bytes write(QPDF& doc, Encrypt&& encrypt) {
  try {
    Bytes out;
    pdf::BytesPipeline pipeline(out);
    QPDFWriter writer(doc);
    writer.setOutputPipeline(&pipeline);
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(true);
    encrypt(writer);
    writer.write();
    return out;
  } catch (const std::exception&) {
    throw Error(Error::Kind::Parse, kDamaged);
  }
}

}  // namespace

Bytes protect(ByteView pdf, const std::string& password) {
  if (password.empty()) {
    throw Error(Error::Kind::InvalidArgument, "Enter a password to protect the PDF.");
  }
  auto doc = openWithPassword(pdf, std::nullopt);
  return write(*doc, [&](QPDFWriter& writer) {
    writer.setR6EncryptionParameters(password.c_str(), password.c_str(), true, true, true, true,
                                     true, true, qpdf_r3p_full, true);
  });
}

Bytes unlock(ByteView pdf, const std::optional<std::string>& password) {
  auto doc = openWithPassword(pdf, password);
  return write(*doc, [](QPDFWriter& writer) { writer.setPreserveEncryption(false); });
}

}  // namespace pv
