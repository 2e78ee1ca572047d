#include "pv/forms.h"

#include <qpdf/QPDFAcroFormDocumentHelper.hh>

#include <set>

#include "ops/qpdf_guard.h"
#include "pdf/qpdf_document.h"

namespace pv {

int countFormFields(ByteView input) {
  auto document = pdf::load(input, pdf::LoadMode::Lenient);
  return ops::guarded([&] {
    QPDFAcroFormDocumentHelper form(*document);
    if (!form.hasAcroForm()) return 0;
    // qpdf lists a radio group's nameless widgets as fields of their own; a user fills the
    // group once, so count the named field each one belongs to.
    std::set<QPDFObjGen> fields;
    for (auto& field : form.getFormFields()) {
      auto object = field.getObjectHandle();
      while (!object.hasKey("/T") && object.getKey("/Parent").isDictionary()) {
        object = object.getKey("/Parent");
      }
      fields.insert(object.getObjGen());
    }
    return static_cast<int>(fields.size());
  });
}

}  // namespace pv
