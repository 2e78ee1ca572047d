#include "pdf/document_rules.h"

#include <qpdf/QUtil.hh>

namespace pv::pdf {

std::string pdfDateNow() { return QUtil::qpdf_time_to_pdf_time(QUtil::get_current_qpdf_time()); }

}  // namespace pv::pdf
