#pragma once

#include <stop_token>
#include <string>
#include <vector>

#include "pv/bytes.h"
#include "pv/convert/process_runner.h"
#include "pv/text.h"

namespace pv::convert {

// One sheet of cells, row by row; rows may differ in length.
struct Sheet {
  std::string name;
  std::vector<std::vector<std::string>> rows;
};

// One sheet per page ("Page 1", …): the page's text items grouped into rows by their baselines
// and into columns by where they start, so a table drawn on a page comes out as a table. Items
// on one line that nearly touch are one cell; a page without text gives an empty sheet.
std::vector<Sheet> tableSheets(const TextExtraction& text);

// The sheets as a flat OpenDocument spreadsheet (.fods); cells that read as plain numbers are
// numbers, the rest text.
std::string flatOds(const std::vector<Sheet>& sheets);

// The sheets as an xlsx workbook, written by LibreOffice from flatOds. Raises ConversionError.
Bytes spreadsheetToXlsx(const std::vector<Sheet>& sheets, const ProcessLimits& limits,
                        std::stop_token stop);

}  // namespace pv::convert
