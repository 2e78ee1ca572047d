#pragma once

#include <memory>
#include <vector>

#include "pdf/document_rules.h"
#include "pv/bytes.h"
#include "mupdf/context.h"

// The load, stamp and save rules on MuPDF, for the page operations: MuPDF reads and copies
// objects many times faster than qpdf, and objstm_writer writes them out. (qpdf's writer alone
// takes longer to rewrite a 1,000-page manual than the whole merge may.)
namespace pv::pdf {

// Resources, MediaBox, CropBox and Rotate: what a page inherits from its page tree.
inline constexpr int kInheritedCount = 4;
pdf_obj* inheritedKey(int which);
inline constexpr int kInheritedRotate = 3;

// A page as the page tree holds it.
struct TreePage {
  int num;          // its object number; 0 for a page written straight into /Kids
  pdf_obj* dict;    // borrowed from the document
  pdf_obj* inherited[kInheritedCount];  // nearest ancestor's value of each key, or null
};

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
  bool encrypted() const { return encrypted_; }
  // The PDF version times ten (17 for 1.7).
  int version() const { return version_; }

  // Every page in the order of the tree.
  const std::vector<TreePage>& pages() const { return pages_; }
  int pageCount() const { return static_cast<int>(pages_.size()); }
  // Page `index`, or Error::Kind::InvalidArgument naming the document's size.
  const TreePage& page(int index) const;

  // Reads every object the document reaches before anything in it is changed: a damaged object
  // found later, while writing, would make MuPDF repair the file and forget the changes.
  void prepareForChanges();

  // The page's rotation, counting a /Rotate it inherits; 0 when there is none.
  int currentRotation(const TreePage& page) const;
  // Sets page `index`'s /Rotate, in place.
  void setRotation(int index, int rotation);

  // Writes Producer and ModDate (now) into the information dictionary, and Creator and
  // CreationDate when absent; creates the dictionary when the trailer has none.
  void stampInformation();
  // The whole document written anew with object streams and a cross-reference stream; a
  // document without pages gets one blank page first.
  Bytes save();

 private:
  explicit MupdfDocument(pdf_document* doc) : doc_(doc) {}
  void readPageTree();

  pdf_document* doc_;
  bool encrypted_ = false;
  int version_ = 0;
  std::vector<TreePage> pages_;
};

}  // namespace pv::pdf
