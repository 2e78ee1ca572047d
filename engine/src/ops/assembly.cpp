#include "pv/assembly.h"

#include <memory>

#include "ops/qpdf_guard.h"
#include "pdf/mupdf_document.h"
#include "pdf/page_copier.h"
#include "pdf/qpdf_document.h"
#include "pv/error.h"

// The page operations run on MuPDF and our own writer, which together do these jobs several
// times faster than qpdf; qpdf only handles an encrypted source, whose encryption it can carry
// over to the result. Operations whose result is the same document's pages (reverse, rotate,
// a rebuild of one document) rewrite the document whole, so its
// outline, links, form and layers stay; the others build a new document of copied pages.
namespace pv {
namespace {

using pdf::LoadMode;
using pdf::MupdfDocument;
using pdf::KeptPage;
using pdf::PageCopy;

Bytes assemble(const std::vector<PageCopy>& pages) {
  return pdf::writePageCopies(pages, pdf::pdfDateNow(), pdf::newFileId());
}

Bytes rewrite(const MupdfDocument& source, const std::vector<KeptPage>& pages) {
  return pdf::rewriteDocument(source, pages, pdf::pdfDateNow(), pdf::newFileId());
}

// Reverses an encrypted source with qpdf, which keeps the source's encryption on the result.
Bytes reverseEncrypted(ByteView input) {
  return ops::qpdfErrorsAsParse([&] {
    auto source = pdf::load(input, LoadMode::Lenient);
    // A file whose pages cannot be read must not come back as a blank page.
    if (pdf::pageCount(*source) == 0) throw Error(Error::Kind::Parse, "the encrypted document shows no pages");
    auto result = pdf::createEmpty();
    for (int i = pdf::pageCount(*source) - 1; i >= 0; --i) pdf::appendPage(*result, *source, i);
    pdf::stampProducerAndDates(*result);
    return pdf::save(*result, source.get());
  });
}

}  // namespace

int addRotation(int current, int added) { return (current + added) % 360; }

int countPages(ByteView input) { return MupdfDocument::open(input, LoadMode::Strict)->pageCount(); }

Bytes mergePdfs(const std::vector<ByteView>& inputs) {
  std::vector<std::unique_ptr<MupdfDocument>> sources;
  std::vector<PageCopy> pages;
  for (const auto& input : inputs) {
    sources.push_back(MupdfDocument::open(input, LoadMode::Strict));
    for (int i = 0; i < sources.back()->pageCount(); ++i) pages.push_back({sources.back().get(), i});
  }
  return assemble(pages);
}

Bytes extractPages(ByteView input, const std::vector<int>& indices) {
  return extractSelectedPages(input, [&](int) { return indices; });
}

Bytes extractSelectedPages(ByteView input,
                           const std::function<std::vector<int>(int pageCount)>& choose) {
  auto source = MupdfDocument::open(input, LoadMode::Strict);
  std::vector<PageCopy> pages;
  for (int index : choose(source->pageCount())) pages.push_back({source.get(), index});
  return assemble(pages);
}

Bytes reversePages(ByteView input) {
  auto source = MupdfDocument::open(input, LoadMode::Lenient);
  if (source->encrypted()) return reverseEncrypted(input);
  std::vector<KeptPage> pages;
  for (int i = source->pageCount() - 1; i >= 0; --i) {
    pages.push_back({i, source->currentRotation(source->page(i))});
  }
  return rewrite(*source, pages);
}

Bytes rebuildPages(const std::vector<ByteView>& inputs, const std::vector<PageRef>& refs) {
  std::vector<std::unique_ptr<MupdfDocument>> sources(inputs.size());
  std::vector<PageCopy> pages;
  for (const auto& ref : refs) {
    if (ref.fileIndex < 0 || ref.fileIndex >= static_cast<int>(inputs.size())) {
      throw Error(Error::Kind::InvalidArgument,
                  "file " + std::to_string(ref.fileIndex) + " is not among the sources");
    }
    auto& source = sources[static_cast<std::size_t>(ref.fileIndex)];
    if (!source) source = MupdfDocument::open(inputs[static_cast<std::size_t>(ref.fileIndex)], LoadMode::Strict);
    source->page(ref.pageIndex);  // an index outside the source fails here, in the order given
    pages.push_back({source.get(), ref.pageIndex, ref.rotation});
  }
  if (inputs.size() == 1 && sources[0]) {
    std::vector<KeptPage> kept;
    for (const auto& copy : pages) {
      kept.push_back({copy.pageIndex, addRotation(copy.source->currentRotation(copy.source->page(copy.pageIndex)), copy.addedRotation)});
    }
    return rewrite(*sources[0], kept);
  }
  return assemble(pages);
}

Bytes rotateAllPages(ByteView input, int angle) {
  if (angle != 90 && angle != 180 && angle != 270) {
    throw Error(Error::Kind::InvalidArgument, "rotation must be 90, 180 or 270, not " +
                                                  std::to_string(angle));
  }
  auto document = MupdfDocument::open(input, LoadMode::Strict);
  std::vector<KeptPage> pages;
  for (int i = 0; i < document->pageCount(); ++i) {
    pages.push_back({i, addRotation(document->currentRotation(document->page(i)), angle)});
  }
  return rewrite(*document, pages);
}

}  // namespace pv
