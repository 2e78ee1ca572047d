#pragma once

#include "pv/bytes.h"

namespace pv {

// The number of fields of the document's interactive form (terminal fields: the ones a user
// fills), 0 when it has none. Lenient: an owner-restricted document is read too.
int countFormFields(ByteView pdf);

}  // namespace pv
