#include "pv/convert/spreadsheet.h"

#include <algorithm>
#include <cmath>
#include <regex>

#include "pv/convert/office.h"

namespace pv::convert {
namespace {

// Items whose baselines differ by less than this share of the font size are on one row.
constexpr double kSameRowShare = 0.5;
// Items on one row closer than this share of the font size belong to one cell.
constexpr double kSameCellGapShare = 0.6;
// Cell starts closer than this share of the font size fall into one column.
constexpr double kSameColumnShare = 1.0;

struct Cell {
  double left = 0;
  double right = 0;
  double baseline = 0;
  double size = 0;
  std::string text;
};

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Rows of cells, top to bottom and left to right.
std::vector<std::vector<Cell>> rowsOf(const PageText& page) {
  std::vector<Cell> items;
  for (const auto& span : page.spans) {
    // Turned text has no place in a grid of rows and columns.
    if (std::fabs(span.angle) > 1e-3 || trimmed(span.str).empty()) continue;
    items.push_back(Cell{span.left, span.left + span.width, span.top + span.fontSize,
                         span.fontSize, span.str});
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const Cell& a, const Cell& b) { return a.baseline < b.baseline; });
  std::vector<std::vector<Cell>> rows;
  for (auto& item : items) {
    if (!rows.empty()) {
      const Cell& last = rows.back().front();
      if (std::fabs(item.baseline - last.baseline) <
          kSameRowShare * std::max(item.size, last.size)) {
        rows.back().push_back(std::move(item));
        continue;
      }
    }
    rows.push_back({std::move(item)});
  }
  for (auto& row : rows) {
    std::stable_sort(row.begin(), row.end(),
                     [](const Cell& a, const Cell& b) { return a.left < b.left; });
    std::vector<Cell> cells;
    for (auto& item : row) {
      if (!cells.empty() && item.left - cells.back().right < kSameCellGapShare * item.size) {
        Cell& cell = cells.back();
        // The text of an item already carries the spaces that separated it from the last one
        // when the engine saw a gap there; add one only for a gap it did not mark.
        if (item.left - cell.right > 0.15 * item.size && cell.text.back() != ' ' &&
            item.text.front() != ' ') {
          cell.text += ' ';
        }
        cell.text += item.text;
        cell.right = std::max(cell.right, item.right);
        continue;
      }
      cells.push_back(std::move(item));
    }
    for (auto& cell : cells) cell.text = trimmed(cell.text);
    row = std::move(cells);
  }
  return rows;
}

// Column starts of the page: cell starts clustered left to right.
std::vector<double> columnStarts(const std::vector<std::vector<Cell>>& rows) {
  std::vector<std::pair<double, double>> starts;  // left, font size
  for (const auto& row : rows) {
    for (const auto& cell : row) starts.emplace_back(cell.left, cell.size);
  }
  std::sort(starts.begin(), starts.end());
  std::vector<double> columns;
  double clusterEnd = 0;
  for (const auto& [left, size] : starts) {
    if (columns.empty() || left - clusterEnd >= kSameColumnShare * size) columns.push_back(left);
    clusterEnd = left;
  }
  return columns;
}

std::string xmlEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control characters are not allowed in XML 1.0.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

bool readsAsNumber(const std::string& text) {
  static const std::regex number(R"(-?(\d+|\d{1,3}(,\d{3})+)(\.\d+)?)");
  return text.size() < 20 && std::regex_match(text, number);
}

}  // namespace

std::vector<Sheet> tableSheets(const TextExtraction& text) {
  std::vector<Sheet> sheets;
  for (std::size_t p = 0; p < text.pages.size(); ++p) {
    Sheet sheet;
    sheet.name = "Page " + std::to_string(p + 1);
    const auto rows = rowsOf(text.pages[p]);
    const auto columns = columnStarts(rows);
    for (const auto& row : rows) {
      std::vector<std::string> cells;
      for (const auto& cell : row) {
        // The last column starting at or before the cell; a cell that would land on an occupied
        // column goes to the next free one, so no text is lost.
        auto at = std::upper_bound(columns.begin(), columns.end(), cell.left + 1e-6);
        std::size_t column = at == columns.begin() ? 0 : static_cast<std::size_t>(at - columns.begin() - 1);
        column = std::max(column, cells.size());
        cells.resize(column + 1);
        cells[column] = cell.text;
      }
      sheet.rows.push_back(std::move(cells));
    }
    sheets.push_back(std::move(sheet));
  }
  return sheets;
}

std::string flatOds(const std::vector<Sheet>& sheets) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
      "office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
      "<office:body><office:spreadsheet>\n";
  for (const auto& sheet : sheets) {
    xml += "<table:table table:name=\"" + xmlEscaped(sheet.name) + "\">";
    for (const auto& row : sheet.rows) {
      xml += "<table:table-row>";
      for (const auto& cell : row) {
        if (cell.empty()) {
          xml += "<table:table-cell/>";
        } else if (readsAsNumber(cell)) {
          std::string plain;
          std::copy_if(cell.begin(), cell.end(), std::back_inserter(plain),
                       [](char c) { return c != ','; });
          xml += "<table:table-cell office:value-type=\"float\" office:value=\"" + plain +
                 "\"><text:p>" + xmlEscaped(cell) + "</text:p></table:table-cell>";
        } else {
          xml += "<table:table-cell office:value-type=\"string\"><text:p>" + xmlEscaped(cell) +
                 "</text:p></table:table-cell>";
        }
      }
      xml += "</table:table-row>\n";
    }
    // A sheet needs at least one row to be valid.
    if (sheet.rows.empty()) xml += "<table:table-row><table:table-cell/></table:table-row>";
    xml += "</table:table>\n";
  }
  xml += "</office:spreadsheet></office:body></office:document>\n";
  return xml;
}

Bytes spreadsheetToXlsx(const std::vector<Sheet>& sheets, const ProcessLimits& limits,
                        std::stop_token stop) {
  const std::string xml = flatOds(sheets);
  const ByteView bytes(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size());
  return convertWithLibreOffice(bytes, "fods", "xlsx:Calc MS Excel 2007 XML", "xlsx", std::nullopt,
                                limits, stop);
}

}  // namespace pv::convert
