#pragma once

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <memory>

#include "pdf/document_rules.h"
#include "pv/bytes.h"

// The load, stamp, save and page-copy rules on qpdf, for the operations that edit pages and
// for copying the pages of an encrypted document, whose encryption only qpdf can carry over.
namespace pv::pdf {

// Collects a qpdf writer's output straight into a byte vector.
class BytesPipeline : public Pipeline {
 public:
  explicit BytesPipeline(Bytes& out) : Pipeline("bytes", nullptr), out_(out) {}
  void write(unsigned char const* data, size_t length) override {
    out_.insert(out_.end(), data, data + length);
  }
  void finish() override {}

 private:
  Bytes& out_;
};

// Parses `bytes`, which must outlive the returned document (qpdf reads streams lazily).
// Raises Error::Kind::Encrypted or Parse.
std::unique_ptr<QPDF> load(ByteView bytes, LoadMode mode);

// A new document with an empty page tree.
std::unique_ptr<QPDF> createEmpty();

// Writes Producer and ModDate (now) into the information dictionary, and Creator and
// CreationDate when absent; creates the dictionary when the trailer has none.
void stampProducerAndDates(QPDF& pdf);

// Writes the whole document anew with object streams and a cross-reference stream; a document
// without pages gets one blank page first. With `encryptionSource`, the result is encrypted
// as that document was.
Bytes save(QPDF& pdf, QPDF* encryptionSource = nullptr);

// The page's rotation including a /Rotate inherited from the page tree; 0 when there is none.
int currentRotation(QPDFObjectHandle page);

// Appends page `pageIndex` of `source` to `target` with everything it references and its
// inherited attributes, turned by `addedRotation`. The source's page tree and document-level
// data stay behind. `source` must stay alive until `target` is saved.
void appendPage(QPDF& target, QPDF& source, int pageIndex, int addedRotation = 0);

// Number of pages, for checking indices.
int pageCount(QPDF& pdf);

}  // namespace pv::pdf
