// Hostile bytes through the reading side of the engine and the page copier: open, draw the
// first page, read the text, copy every page and rewrite the document. Every input must end in a result or a pv::Error; anything else (a crash, a hang, another
// exception) is a bug.
//
// Built with -DPV_LIBFUZZER and -fsanitize=fuzzer this is a libFuzzer target. Otherwise it is a
// plain program that feeds each file named on the command line (a directory: each file in it)
// through the same entry point, or a few built-in inputs when given none.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "pv/assembly.h"
#include "pv/error.h"
#include "pv/render.h"
#include "pv/text.h"

namespace {

constexpr int kWidth = 200;
// Generous for a 200 px page; only a runaway document reaches it.
constexpr int kRenderLimitMs = 10000;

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
  try {
    pv::reversePages(*bytes);
    pv::rotateAllPages(*bytes, 90);
  } catch (const pv::Error&) {
  }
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
