#include "pv/assembly.h"

#include <memory>

#include "ops/qpdf_guard.h"
#include "pdf/mupdf_document.h"
#include "pdf/page_copier.h"
#include "pdf/qpdf_document.h"
#include "pv/error.h"

// The page operations run on MuPDF and our own object-stream writers, which together do these
// jobs several times faster than qpdf; qpdf only handles an encrypted source, whose encryption
// it can carry over to the result.
namespace pv {
namespace {

using pdf::LoadMode;
using pdf::MupdfDocument;
using pdf::PageCopy;

Bytes assemble(const std::vector<PageCopy>& pages) {
  return pdf::writePageCopies(pages, pdf::pdfDateNow(), pdf::newFileId());
}

// Reverses an encrypted source with qpdf, which keeps the source's encryption on the result.
Bytes reverseEncrypted(ByteView input) {
  return ops::guarded([&] {
    auto source = pdf::load(input, LoadMode::Lenient);
    auto result = pdf::createEmpty();
    for (int i = pdf::pageCount(*source) - 1; i >= 0; --i) pdf::appendPage(*result, *source, i);
    pdf::stampInformation(*result);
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
  std::vector<PageCopy> pages;
  for (int i = source->pageCount() - 1; i >= 0; --i) pages.push_back({source.get(), i});
  return assemble(pages);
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
  return assemble(pages);
}

Bytes rotateAllPages(ByteView input, int angle) {
  if (angle != 90 && angle != 180 && angle != 270) {
    throw Error(Error::Kind::InvalidArgument, "rotation must be 90, 180 or 270, not " +
                                                  std::to_string(angle));
  }
  auto document = MupdfDocument::open(input, LoadMode::Strict);
  document->prepareForChanges();
  for (int i = 0; i < document->pageCount(); ++i) {
    document->setRotation(i, addRotation(document->currentRotation(document->page(i)), angle));
  }
  document->stampInformation();
  return document->save();
}

}  // namespace pv
