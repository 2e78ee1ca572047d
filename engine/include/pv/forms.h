#pragma once

#include <string>
#include <vector>

#include "pv/bytes.h"
#include "pv/crop.h"

namespace pv {

// The number of fields of the document's interactive form (terminal fields: the ones a user
// fills), 0 when it has none. Lenient: an owner-restricted document is read too.
int countFormFields(ByteView pdf);

// Where a widget shows on its page: a part of the displayed page (top-left origin, y down).
struct FieldSpot {
  int page = 0;
  NormRect rect;
};

// One field a user fills, as the form filler lists it.
struct FormFieldEntry {
  std::string name;  // fully qualified, possibly empty
  std::vector<FieldSpot> spots;
  std::string kind;  // "text", "checkbox" or "choice"
  std::string value;  // for text and choice
  bool checked = false;  // for checkbox
  std::vector<std::string> options;  // for choice
};

// The widget rectangle `rect` (x0, y0, x1, y1 in page space) as a part of the page shown with
// `mediaBox` and `rotation`; all zero when the box is empty.
NormRect widgetSpot(const std::array<double, 4>& rect, const std::array<double, 4>& mediaBox, int rotation);

// Every terminal field in the form's order, with its widgets' spots, kind, value and options.
// Lenient. Raises Parse when the form cannot be read.
std::vector<FormFieldEntry> readFormFields(ByteView pdf);

// The document with the entries' values written into their fields (looked up by name), whose
// appearances are regenerated in Helvetica. A field that cannot take its value (unknown name,
// text past its maximum length, an option it does not offer) is left as it was. Lenient.
Bytes fillFormFields(ByteView pdf, const std::vector<FormFieldEntry>& entries);

// The document with every field's appearance drawn into its page and the fields removed, and
// how many fields there were; 0 (and the document unchanged) when it has none or its form cannot
// be flattened. Lenient.
struct FlattenResult {
  Bytes bytes;
  int fields = 0;
};
FlattenResult flattenForm(ByteView pdf);

}  // namespace pv
