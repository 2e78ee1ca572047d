#include "pv/assembly.h"

#include <qpdf/QPDFPageObjectHelper.hh>

#include <memory>

#include "ops/qpdf_guard.h"
#include "pdf/qpdf_document.h"
#include "pv/error.h"

namespace pv {
namespace {

using ops::guarded;

Bytes finish(QPDF& result, QPDF* encryptionSource = nullptr) {
  pdf::stampInformation(result);
  return pdf::save(result, encryptionSource);
}

}  // namespace

int addRotation(int current, int added) { return (current + added) % 360; }

int countPages(ByteView input) {
  return guarded([&] {
    auto source = pdf::load(input, pdf::LoadMode::Strict);
    return pdf::pageCount(*source);
  });
}

Bytes mergePdfs(const std::vector<ByteView>& inputs) {
  return guarded([&] {
    auto result = pdf::createEmpty();
    // Sources stay open until the write: qpdf copies stream data lazily.
    std::vector<std::unique_ptr<QPDF>> sources;
    for (const auto& input : inputs) {
      sources.push_back(pdf::load(input, pdf::LoadMode::Strict));
      const int count = pdf::pageCount(*sources.back());
      for (int i = 0; i < count; ++i) pdf::appendPage(*result, *sources.back(), i);
    }
    return finish(*result);
  });
}

Bytes extractPages(ByteView input, const std::vector<int>& indices) {
  return guarded([&] {
    auto source = pdf::load(input, pdf::LoadMode::Strict);
    auto result = pdf::createEmpty();
    for (int index : indices) pdf::appendPage(*result, *source, index);
    return finish(*result);
  });
}

Bytes reversePages(ByteView input) {
  return guarded([&] {
    auto source = pdf::load(input, pdf::LoadMode::Lenient);
    auto result = pdf::createEmpty();
    for (int i = pdf::pageCount(*source) - 1; i >= 0; --i) pdf::appendPage(*result, *source, i);
    const bool encrypted = source->getTrailer().hasKey("/Encrypt");
    return finish(*result, encrypted ? source.get() : nullptr);
  });
}

Bytes rebuildPages(const std::vector<ByteView>& inputs, const std::vector<PageRef>& refs) {
  return guarded([&] {
    auto result = pdf::createEmpty();
    std::vector<std::unique_ptr<QPDF>> sources(inputs.size());
    for (const auto& ref : refs) {
      if (ref.fileIndex < 0 || ref.fileIndex >= static_cast<int>(inputs.size())) {
        throw Error(Error::Kind::InvalidArgument,
                    "file " + std::to_string(ref.fileIndex) + " is not among the sources");
      }
      auto& source = sources[static_cast<std::size_t>(ref.fileIndex)];
      if (!source) source = pdf::load(inputs[static_cast<std::size_t>(ref.fileIndex)], pdf::LoadMode::Strict);
      pdf::appendPage(*result, *source, ref.pageIndex, ref.rotation);
    }
    return finish(*result);
  });
}

Bytes rotateAllPages(ByteView input, int angle) {
  if (angle != 90 && angle != 180 && angle != 270) {
    throw Error(Error::Kind::InvalidArgument, "rotation must be 90, 180 or 270, not " +
                                                  std::to_string(angle));
  }
  return guarded([&] {
    auto document = pdf::load(input, pdf::LoadMode::Strict);
    for (auto& page : document->getAllPages()) {
      const int rotation = addRotation(pdf::currentRotation(page), angle);
      QPDFObjectHandle(page).replaceKey("/Rotate", QPDFObjectHandle::newInteger(rotation));
    }
    return finish(*document);
  });
}

}  // namespace pv
