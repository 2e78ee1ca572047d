#pragma once

// Small PDFs made on the spot with qpdf, so each test shows exactly the structure it is about.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pv/bytes.h"

namespace pv::test {

struct PageSpec {
  std::string marker;  // drawn as text, and findable in the page's content stream
  double width = 200;
  double height = 300;
  std::optional<int> rotate = std::nullopt;
};

struct DocumentSpec {
  std::vector<PageSpec> pages = {};
  // Put MediaBox, Resources and Rotate on the page tree instead of the pages.
  bool inheritAttributes = false;
  std::optional<int> treeRotate = std::nullopt;
  // Document-level data that copied pages must not carry along.
  bool documentLevelExtras = false;
  std::string userPassword = {};
  std::string ownerPassword = {};  // non-empty: encrypt (R6)
};

Bytes makePdf(const DocumentSpec& spec);

// A PDF of the given objects, numbered 1..n in order (1 is the catalog), with a correct
// cross-reference table: for files whose exact syntax a test is about. Object i has generation
// generations[i-1], 0 when the list is shorter.
Bytes pdfFromObjects(const std::vector<std::string>& objects, const std::vector<int>& generations = {});
Bytes makePdf(int pages, const std::string& prefix = "p");

// The text of a stream object: `dictionaryEntries` with its /Length, and `content`.
std::string streamObject(const std::string& dictionaryEntries, const std::string& content);

// A page that draws a form, which draws the next form `repeats` times, and so on down `depth`
// forms to one that shows the word "deep": repeats^(depth - 1) words from a file of a few
// kilobytes, which keeps any reader busy for hours.
Bytes nestedFormsPdf(int depth, int repeats);

// Parses a result for inspection.
std::unique_ptr<QPDF> parse(const Bytes& pdf, const char* password = nullptr);
// The marker text of every page, in order, read from the content streams.
std::vector<std::string> pageMarkers(QPDF& pdf);
// Runs the qpdf command-line checker on the bytes: true when it finds no error or warning.
bool passesQpdfCheck(const Bytes& pdf, std::string* output = nullptr);

}  // namespace pv::test
