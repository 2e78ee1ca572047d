// Reading a document: its pages, their pictures, its text and words, and where a term occurs.
#include "cli.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string_view>

#include "pv/layout.h"
#include "pv/xfa.h"

namespace pv::cli {
namespace {

// The white space that JavaScript's String.prototype.trim removes, which the app's find bar
// uses on the term: ASCII blanks, no-break spaces, the Unicode space separators, line and
// paragraph separators, and the byte order mark.
constexpr std::string_view kTrimmed[] = {
    " ",      "\t",     "\n",     "\v",     "\f",     "\r",     "\u00a0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007",
    "\u2008", "\u2009", "\u200a", "\u2028", "\u2029", "\u202f", "\u205f", "\u3000",
    "\ufeff"};

// Passes over the table repeat until one removes nothing, because stripping one blank can expose
// another that stands earlier in the table. For a tab, a space and "x", the first pass removes the
// tab, the second the space, and the third ends the loop. A term of blanks alone becomes empty.
std::string trimmedTerm(std::string_view term) {
  for (bool trimmed = true; trimmed && !term.empty();) {
    trimmed = false;
    for (const auto blank : kTrimmed) {
      if (term.starts_with(blank)) {
        // Removes the entry's full length, so a blank of several UTF-8 bytes goes as a unit and no
        // partial character is left.
        term.remove_prefix(blank.size());
        trimmed = true;
      }
      if (term.ends_with(blank)) {
        term.remove_suffix(blank.size());
        trimmed = true;
      }
    }
  }
  return std::string(term);
}

// Without -o, "docs/a.pdf" and page 3 give "a-3.png" in the current folder, because stem() drops
// both folder and extension. Only the first %d is replaced.
std::string outputFor(const Options& o, int pageNumber) {
  std::string pattern = o.output ? *o.output : std::filesystem::path(o.files[0]).stem().string() + "-%d.png";
  auto at = pattern.find("%d");
  if (at == std::string::npos) return pattern;
  return pattern.replace(at, 2, std::to_string(pageNumber));
}

}  // namespace

int infoCommand(const Options& o) {
  need(o, Files::One, false);
  // Shared, because the renderer is opened on these bytes and isXfa reads them again afterwards.
  auto pdf = std::make_shared<const pv::Bytes>(readFile(o.files[0]));
  auto renderer = pv::DocumentRenderer::open(pdf, 800, o.password);
  std::printf("pages: %zu\nxfa: %s\n", renderer->meta().size(), pv::isXfa(*pdf) ? "yes" : "no");
  int number = 1;
  for (const auto& page : renderer->meta()) {
    std::printf("page %d: %.2f x %.2f pt\n", number++, page.wPt, page.hPt);
  }
  return 0;
}

int renderCommand(const Options& o) {
  need(o, Files::One, false);
  auto renderer = pv::DocumentRenderer::open(std::make_shared<const pv::Bytes>(readFile(o.files[0])), o.width, o.password);
  // The selection depends on the page count, so the document has to be open by now.
  const auto pages = selectedPages(o, static_cast<int>(renderer->meta().size()));
  // Without %d, outputFor returns the same name for each page and every picture would replace the
  // one before. The default name contains %d and needs no test.
  if (pages.size() > 1 && o.output && o.output->find("%d") == std::string::npos) {
    throw UsageError("rendering several pages needs %d in the output name");
  }
  // Pages count from 0 here and from 1 in file names. Each picture is written before the next is
  // drawn, so a failure midway leaves the earlier files in place.
  for (int page : pages) writeFile(outputFor(o, page + 1), renderer->render(page, o.width, 0));
  return 0;
}

int textCommand(const Options& o) {
  need(o, Files::One, false);
  const auto text = pv::extractText(readFile(o.files[0]), 800, textOptions(o));
  if (o.output) {
    // The file gets exactly the extracted bytes; only the terminal output has a line break added.
    writeFile(*o.output, pv::Bytes(text.fullText.begin(), text.fullText.end()));
  } else {
    std::cout << text.fullText << "\n";
  }
  return 0;
}

int layoutCommand(const Options& o) {
  need(o, Files::One, false);
  const std::string json = pv::editLayoutJson(pv::editLayout(readFile(o.files[0]), textOptions(o)));
  if (o.output) {
    writeFile(*o.output, pv::Bytes(json.begin(), json.end()));
  } else {
    std::cout << json << "\n";
  }
  return 0;
}

int findCommand(const Options& o) {
  // The count is tested directly because the second argument is a search term, not a file.
  if (o.files.size() != 2) throw UsageError("find needs a file and a term");
  const std::string term = trimmedTerm(o.files[1]);
  for (const auto& match : pv::findText(readFile(o.files[0]), term, textOptions(o))) {
    std::printf("page %d: x %.4f y %.4f w %.4f h %.4f\n", match.page + 1, match.box.nx,
                match.box.ny, match.box.nw, match.box.nh);
  }
  return 0;
}

}  // namespace pv::cli
