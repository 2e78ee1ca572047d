#pragma once

#include <map>
#include <vector>

#include "pv/bytes.h"

namespace pv::ops {

// A box on a page as the viewer shows it: points from its top-left corner.
struct ShownBox {
  double x0 = 0;
  double x1 = 0;
  double top = 0;
  double bottom = 0;
};

// The document with every character whose cell (its advance by the font's ascent and descent)
// has its centre inside one of its page's boxes taken out of the page's content, forms drawn on
// it included; the rest of the text keeps its place. Pages map to boxes by zero-based index;
// pages without boxes are not touched. Raises
// Error::Kind::Encrypted for an encrypted document, Parse for one MuPDF cannot read.
Bytes eraseTextIn(ByteView pdf, const std::map<int, std::vector<ShownBox>>& boxes);

}  // namespace pv::ops
