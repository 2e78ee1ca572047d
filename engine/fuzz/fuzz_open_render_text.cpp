// Hostile bytes through the reading side of the engine and every page operation: open, draw the
// first page, read the text, then merge, extract, reverse, rotate and rebuild, markup and
// redaction, re-opening each result with MuPDF and with qpdf. Every input must end in a result or a pv::Error; a crash, a
// hang, another exception, a result with the wrong number of pages or a stream holding bytes
// its source never had is a bug.
//
// Built with -DPV_LIBFUZZER and -fsanitize=fuzzer this is a libFuzzer target. Otherwise it is a
// plain program that feeds each file named on the command line (a directory: each file in it)
// through the same entry point, or a few built-in inputs when given none.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pv/assembly.h"
#include "pv/error.h"
#include "pv/markup.h"
#include "pv/redaction.h"
#include "pv/render.h"
#include "pv/text.h"

namespace {

constexpr int kWidth = 200;
// Generous for a 200 px page; only a runaway document reaches it.
constexpr int kRenderLimitMs = 10000;

[[noreturn]] void bug(const std::string& what) {
#ifdef PV_LIBFUZZER
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
#else
  throw std::runtime_error(what);
#endif
}

// Re-opens a result with both readers: each must find `pages` pages, and every stream we copied
// must hold bytes found in the source, never the source's neighbouring objects. Operations that
// draw streams of their own are checked with an empty `source`.
void checkResult(const char* operation, const pv::Bytes& result, int pages, std::string_view source) {
  const std::string name(operation);
  int mupdfPages = -1;
  try {
    mupdfPages = pv::countPages(result);
  } catch (const pv::Error& error) {
    bug(name + ": MuPDF cannot read the result: " + error.what());
  }
  if (mupdfPages != pages) {
    bug(name + ": MuPDF finds " + std::to_string(mupdfPages) + " pages, not " + std::to_string(pages));
  }
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile(name.c_str(), reinterpret_cast<const char*>(result.data()), result.size());
    if (static_cast<int>(pdf.getAllPages().size()) != pages) bug(name + ": qpdf finds another page count");
    for (auto& object : pdf.getAllObjects()) {
      if (!object.isStream()) continue;
      auto dict = object.getDict();
      if (dict.getKey("/Type").isNameAndEquals("/ObjStm") || dict.getKey("/Type").isNameAndEquals("/XRef")) continue;
      const auto raw = object.getRawStreamData();
      const std::string_view bytes(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
      if (!source.empty() && !bytes.empty() && source.find(bytes) == std::string_view::npos) {
        bug(name + ": a stream holds bytes its source does not have");
      }
    }
  } catch (const std::runtime_error& error) {
    // QPDFExc is a runtime_error too: our result must always be readable.
    if (std::string_view(error.what()).find(name) == 0) throw;
    bug(name + ": qpdf cannot read the result: " + error.what());
  }
}

void pageOperations(const pv::Bytes& bytes) {
  int count = 0;
  try {
    count = pv::countPages(bytes);
  } catch (const pv::Error&) {
    return;
  }
  const std::string_view source(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::vector<int> backwards;
  for (int i = count - 1; i >= 0; --i) backwards.push_back(i);
  std::vector<pv::PageRef> allButFirst;
  for (int i = 1; i < count; ++i) allButFirst.push_back({0, i, 90});
  struct Operation {
    const char* name;
    std::function<pv::Bytes()> run;
    int pages;
  };
  const Operation operations[] = {
      {"merge", [&] { return pv::mergePdfs({bytes, bytes}); }, 2 * count},
      {"extract", [&] { return pv::extractPages(bytes, backwards); }, count},
      {"reverse", [&] { return pv::reversePages(bytes); }, count},
      {"rotate", [&] { return pv::rotateAllPages(bytes, 90); }, count},
      {"rebuild", [&] { return pv::rebuildPages({bytes}, allButFirst); }, count - 1},
  };
  for (const auto& op : operations) {
    pv::Bytes result;
    try {
      result = op.run();
    } catch (const pv::Error&) {
      continue;  // a clear refusal is a correct answer to a hostile file
    }
    // A document without pages is saved with one blank page.
    checkResult(op.name, result, op.pages <= 0 ? 1 : op.pages, source);
  }

  // Markup and redaction write streams of their own. Markup edits the pages qpdf finds, which on
  // a damaged tree may be other than MuPDF's count: both readers must agree on its result.
  pv::MarkupRecord text;
  text.text = "fuzz";
  text.size = 12;
  text.color = "#e03131";
  pv::MarkupRecord line;
  line.kind = pv::MarkupRecord::Kind::Highlight;
  line.points = {{0.1, 0.5}, {0.9, 0.5}};
  line.size = 10;
  line.color = "#ffd43b";
  try {
    const auto marked = pv::applyMarkup(bytes, {text, line});
    checkResult("markup", marked, pv::countPages(marked), {});
  } catch (const pv::Error&) {
  }
  try {
    const std::vector<pv::RedactionBox> boxes = {{0, 0.1, 0.1, 0.5, 0.2}};
    const auto redacted = pv::redactPages(bytes, boxes);
    checkResult("redact", redacted, count <= 0 ? 1 : count, {});
    if (count > 0 && pv::verifyRedaction(redacted, boxes).spans != 0) {
      bug("redact: text remains on the redacted page");
    }
  } catch (const pv::Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bytes = std::make_shared<const pv::Bytes>(data, data + size);
  try {
    const auto renderer = pv::DocumentRenderer::open(bytes, kWidth);
    if (!renderer->meta().empty()) renderer->render(0, kWidth, kRenderLimitMs);
  } catch (const pv::Error&) {
    // A clear refusal is a correct answer to a hostile file.
  }
  try {
    pv::extractText(*bytes, kWidth);
  } catch (const pv::Error&) {
  }
  pageOperations(*bytes);
  return 0;
}

#ifndef PV_LIBFUZZER

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPage =
    "%PDF-1.7\n"
    "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Rotate 90\n"
    "  /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >> endobj\n"
    "4 0 obj << >> stream\nBT /F1 12 Tf 10 50 Td (seed) Tj ET 0 g 5 5 10 10 re f\nendstream endobj\n"
    "5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n"
    "trailer << /Root 1 0 R >>\n%%EOF\n";

std::vector<std::string> builtInInputs() {
  const std::string page(kPage);
  return {page, page.substr(0, page.size() / 2), "%PDF-1.7\n", "", "not a pdf at all"};
}

bool run(const std::string& name, const std::string& input) {
  try {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    return true;
  } catch (const std::exception& error) {
    std::cerr << name << ": escaped exception: " << error.what() << '\n';
  } catch (...) {
    std::cerr << name << ": escaped unknown exception\n";
  }
  return false;
}

bool runFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << path.string() << ": cannot read\n";
    return false;
  }
  const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return run(path.string(), input);
}

}  // namespace

int main(int argc, char** argv) {
  int inputs = 0;
  int failures = 0;
  if (argc < 2) {
    for (const auto& input : builtInInputs()) {
      ++inputs;
      if (!run("built-in input " + std::to_string(inputs), input)) ++failures;
    }
  }
  for (int i = 1; i < argc; ++i) {
    std::vector<fs::path> files;
    const fs::path path(argv[i]);
    std::error_code error;
    if (fs::is_directory(path, error)) {
      for (const auto& entry : fs::directory_iterator(path, error)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());
    } else {
      files.push_back(path);
    }
    for (const auto& file : files) {
      ++inputs;
      if (!runFile(file)) ++failures;
    }
  }
  std::cout << inputs << " inputs, " << failures << " failures\n";
  return failures == 0 ? 0 : 1;
}

#endif  // PV_LIBFUZZER
