// What the editors do: retype words, add markup, redact.
#include "cli.h"

#include <cstdio>
#include <iostream>

#include "pv/layout.h"
#include "pv/markup.h"
#include "pv/text_edits.h"

namespace pv::cli {

int editCommand(const Options& o) {
  need(o, Files::One, true);
  if (!o.edits) throw UsageError("edit needs --edits JSON");
  // Parsed before the PDF is read, so a bad records file fails before any work on the document.
  const auto records = pv::parseTextEditRecords(readText(*o.edits));
  const auto pdf = readFile(o.files[0]);
  pv::LayoutFonts fonts;
  // With --fonts no layout is computed here, and the password and time limit, which go only to
  // editLayout, play no part.
  if (o.fonts) {
    fonts = pv::parseLayoutFonts(readText(*o.fonts));
  } else {
    // The whole layout, as the app has it: a font's key can depend on the pages before.
    fonts = pv::layoutFontsOf(pv::editLayout(pdf, textOptions(o)));
  }
  writeFile(*o.output, pv::applyTextEdits(pdf, records, fonts));
  return 0;
}

int markupCommand(const Options& o) {
  need(o, Files::One, true);
  if (!o.records) throw UsageError("markup needs --records JSON");
  const auto records = pv::parseMarkupRecords(readText(*o.records));
  writeFile(*o.output, pv::applyMarkup(readFile(o.files[0]), records));
  return 0;
}

int redactCommand(const Options& o) {
  need(o, Files::One, true);
  // parseArguments puts a box without a page number in o.box, so one such box among proper ones
  // refuses the whole run.
  if (o.redactions.empty() || o.box) throw UsageError("redact needs boxes as --box PAGE:NX,NY,NW,NH");
  const MappedFile file(o.files[0]);
  const auto result = pv::redactPages(file.view(), o.redactions);
  // The check looks at the finished bytes, not at the input, and comes before the write. A failed
  // one returns 1 with the counts already printed and the output path untouched.
  const auto check = pv::verifyRedaction(result, o.redactions);
  std::printf("text spans left: %d\nother images left: %d\nannotations left: %d\n", check.spans,
              check.strayImages, check.annotations);
  if (!check.passed) {
    std::cerr << "pvpdf: Redaction check failed. Some text was still readable. Nothing was saved.\n";
    return 1;
  }
  writeFile(*o.output, result);
  return 0;
}

}  // namespace pv::cli
