#pragma once

#include <memory>
#include <vector>

#include "mupdf/context.h"
#include "pdf/document_rules.h"
#include "pdf/page_tree.h"
#include "pv/bytes.h"

// The load rules on MuPDF, for the page operations: MuPDF finds and repairs a file's objects
// many times faster than qpdf, and our own writers copy them out (see object_copier.h).
namespace pv::pdf {

class MupdfDocument {
 public:
  // Opens `bytes`, which must outlive the document unchanged. A strict load raises
  // Error::Kind::Encrypted for a document with /Encrypt; a lenient one opens it for the caller
  // to look at encrypted(). Raises Parse for damage beyond repair or a broken page tree.
  static std::unique_ptr<MupdfDocument> open(ByteView bytes, LoadMode mode);
  ~MupdfDocument();
  MupdfDocument(const MupdfDocument&) = delete;
  MupdfDocument& operator=(const MupdfDocument&) = delete;

  pdf_document* get() const { return doc_; }
  ByteView bytes() const { return bytes_; }
  bool encrypted() const { return encrypted_; }
  // The PDF version times ten (17 for 1.7).
  int version() const { return version_; }
  // Object numbers in use are below this.
  int objectCount() const;

  // Every page in the order of the tree.
  const std::vector<TreePage>& pages() const { return tree_.pages; }
  const std::vector<int>& innerNodes() const { return tree_.innerNodes; }
  int pageCount() const { return static_cast<int>(tree_.pages.size()); }
  // Page `index`, or Error::Kind::InvalidArgument naming the document's size.
  const TreePage& page(int index) const;

  // The page's rotation, counting a /Rotate it inherits; 0 when there is none.
  int currentRotation(const TreePage& page) const;

 private:
  MupdfDocument(pdf_document* doc, ByteView bytes) : doc_(doc), bytes_(bytes) {}

  pdf_document* doc_;
  ByteView bytes_;
  bool encrypted_ = false;
  int version_ = 0;
  PageTree tree_;
};

}  // namespace pv::pdf
