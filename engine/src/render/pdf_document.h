#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pv/bytes.h"
#include "mupdf/context.h"

namespace pv::mupdf {

// A PDF opened in MuPDF for reading, with every page's size measured. Not thread-safe: the owner
// serialises every call that touches the document.
class PdfDocument {
 public:
  // Opens `bytes`, which must outlive the document unchanged (MuPDF reads them in place).
  // Raises PasswordNeeded / PasswordWrong for encrypted files, Parse for anything unreadable.
  static std::unique_ptr<PdfDocument> open(ByteView bytes,
                                           const std::optional<std::string>& password = {});
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  int pageCount() const { return static_cast<int>(bounds_.size()); }

  // The page's box in points at scale 1 with its own rotation applied, as MuPDF draws it.
  const fz_rect& pageBounds(int index) const { return bounds_.at(static_cast<std::size_t>(index)); }

  fz_document* get() const { return doc_; }

 private:
  explicit PdfDocument(fz_document* doc) : doc_(doc) {}

  fz_document* doc_;
  std::vector<fz_rect> bounds_;
};

inline double rectWidth(const fz_rect& r) { return static_cast<double>(r.x1) - r.x0; }
inline double rectHeight(const fz_rect& r) { return static_cast<double>(r.y1) - r.y0; }

// Whole pixels covering `length` pixels. The last bits of floating-point noise are forgiven, so
// that scaling a page to W pixels wide gives W and not W + 1.
int pixelsCovering(double length);

}  // namespace pv::mupdf
