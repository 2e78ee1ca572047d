/*
 * Formats the current time through qpdf and fills a 16-byte identifier, each byte cut from its own
 * std::random_device draw.
 */
#include "pdf/document_rules.h"

#include <qpdf/QUtil.hh>

#include <random>

namespace pv::pdf {

std::string pdfDateNow() { return QUtil::qpdf_time_to_pdf_time(QUtil::get_current_qpdf_time()); }

std::array<unsigned char, 16> newFileId() {
  std::array<unsigned char, 16> id{};
  std::random_device random;
  for (auto& byte : id) byte = static_cast<unsigned char>(random());
  return id;
}

}  // namespace pv::pdf
