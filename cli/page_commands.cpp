// Page operations: merge, pictures to pages, extract, reverse, rotate.
#include "cli.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "pv/assembly.h"

namespace pv::cli {

// Builds one new PDF from whole files or from chosen pages. The options are checked first, then
// the inputs are mapped or read, and writeFile gets the finished bytes. Commands that map a file
// pass only a view to the engine, so the MappedFile must live until the engine call returns.
int mergeCommand(const Options& o) {
  need(o, Files::Several, true);
  std::vector<std::unique_ptr<MappedFile>> files;
  std::vector<pv::ByteView> inputs;
  for (const auto& file : o.files) {
    // Each mapping sits behind a unique_ptr, so growth of the vector moves only pointers and the
    // MappedFile objects behind the collected views stay in place.
    files.push_back(std::make_unique<MappedFile>(file));
    inputs.push_back(files.back()->view());
  }
  writeFile(*o.output, pv::mergePdfs(inputs));
  return 0;
}

int imagesCommand(const Options& o) {
  need(o, Files::Several, true);
  if (o.angle % 90 != 0) throw UsageError("the angle must be a multiple of 90");
  std::vector<pv::Bytes> images;
  images.reserve(o.files.size());
  for (const auto& file : o.files) images.push_back(readFile(file));
  if (o.scanPage) {
    // The scan branch never passes the angle on, so a turn is refused rather than silently
    // dropped.
    if (o.angle != 0) throw UsageError("scans are upright: -a does not go with --page");
    std::vector<pv::ScanImage> scans;
    for (std::size_t i = 0; i < images.size(); ++i) {
      const bool png = std::filesystem::path(o.files[i]).extension() == ".png";
      scans.push_back({images[i], 0, 0, png ? "image/png" : "image/jpeg"});
    }
    writeFile(*o.output, pv::scanToPdf(scans, *o.scanPage));
  } else {
    std::vector<pv::ImageEntry> entries;
    for (std::size_t i = 0; i < images.size(); ++i) {
      entries.push_back({std::filesystem::path(o.files[i]).filename().string(), "", images[i], o.angle});
    }
    writeFile(*o.output, pv::imagesToPdf(entries));
  }
  return 0;
}

int extractCommand(const Options& o) {
  need(o, Files::One, true);
  if (!o.pages) throw UsageError("extract needs -p PAGES");
  const MappedFile file(o.files[0]);
  const auto input = file.view();
  // The engine calls back with the page count, so the selection is resolved without a separate
  // countPages.
  writeFile(*o.output, pv::extractSelectedPages(input, [&](int count) { return selectedPages(o, count); }));
  return 0;
}

int reverseCommand(const Options& o) {
  need(o, Files::One, true);
  // The temporary MappedFile lives until the end of the full statement, so its view outlasts
  // reversePages.
  writeFile(*o.output, pv::reversePages(MappedFile(o.files[0]).view()));
  return 0;
}

int rotateCommand(const Options& o) {
  need(o, Files::One, true);
  if (o.angle != 90 && o.angle != 180 && o.angle != 270) throw UsageError("the angle must be 90, 180 or 270");
  const MappedFile file(o.files[0]);
  const auto input = file.view();
  if (!o.pages) {
    writeFile(*o.output, pv::rotateAllPages(input, o.angle));
  } else {
    const int count = pv::countPages(input);
    const auto turned = selectedPages(o, count);
    std::vector<pv::PageRef> refs;
    // Every page needs an entry, since a page without one would be missing from the result. With 3
    // pages, page 1 selected and an angle of 90, refs is {0,0,0}, {0,1,90}, {0,2,0}; the leading 0
    // is the position in {input}.
    for (int i = 0; i < count; ++i) {
      const bool turn = std::binary_search(turned.begin(), turned.end(), i);
      refs.push_back({0, i, turn ? o.angle : 0});
    }
    writeFile(*o.output, pv::rebuildPages({input}, refs));
  }
  return 0;
}

}  // namespace pv::cli
