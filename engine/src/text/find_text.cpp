#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

extern "C" {
#include <mupdf/fitz.h>
}

#include "pv/text.h"
#include "text/utf8.h"

namespace pv {
namespace {

// Text turned by this much (radians) or more is never searched.
constexpr double kMaxAngle = 0.05;
// Two items are on one line when their tops differ by less than this share of the larger font.
constexpr double kSameLine = 0.6;
// A gap wider than this share of the font size reads as a space between two items.
constexpr double kWordGap = 0.25;
// A line of text reaches this many font sizes below its top.
constexpr double kLineHeight = 1.15;
// Padding around a match, in pixels at the extraction width.
constexpr double kPadX = 2;
constexpr double kPadY = 1;

// The part of a joined line that came from one item, in code points.
struct Segment {
  const TextSpan* span;
  std::size_t start;
  std::size_t end;
};

struct JoinedLine {
  std::u32string folded;  // lower-cased, one code point for each code point of the line
  std::vector<Segment> segments;
};

std::u32string fold(std::string_view text) {
  std::u32string folded = text::decodeUtf8(text);
  for (char32_t& c : folded) c = static_cast<char32_t>(fz_tolower(static_cast<int>(c)));
  return folded;
}

std::vector<std::vector<const TextSpan*>> groupLines(const PageText& page) {
  std::vector<const TextSpan*> spans;
  for (const auto& span : page.spans) {
    if (std::fabs(span.angle) < kMaxAngle && !span.str.empty()) spans.push_back(&span);
  }
  std::stable_sort(spans.begin(), spans.end(), [](const TextSpan* a, const TextSpan* b) {
    return a->top != b->top ? a->top < b->top : a->left < b->left;
  });
  std::vector<std::vector<const TextSpan*>> lines;
  for (const TextSpan* span : spans) {
    auto home = std::find_if(lines.begin(), lines.end(), [span](const auto& line) {
      const TextSpan* last = line.back();
      return std::fabs(last->top - span->top) <=
             kSameLine * std::max(last->fontSize, span->fontSize);
    });
    if (home != lines.end()) {
      home->push_back(span);
    } else {
      lines.push_back({span});
    }
  }
  for (auto& line : lines) {
    std::stable_sort(line.begin(), line.end(),
                     [](const TextSpan* a, const TextSpan* b) { return a->left < b->left; });
  }
  return lines;
}

JoinedLine joinLine(const std::vector<const TextSpan*>& spans) {
  JoinedLine line;
  const TextSpan* previous = nullptr;
  for (const TextSpan* span : spans) {
    if (previous != nullptr &&
        span->left - (previous->left + previous->width) > kWordGap * previous->fontSize) {
      line.folded += U' ';  // belongs to no segment
    }
    const std::size_t start = line.folded.size();
    line.folded += fold(span->str);
    line.segments.push_back({span, start, line.folded.size()});
    previous = span;
  }
  return line;
}

// The padded box of code points [a, b) of a line, as fractions of the page.
std::optional<NormRect> matchBox(const JoinedLine& line, std::size_t a, std::size_t b,
                                 double pageWidth, double pageHeight) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  double x0 = kInf;
  double x1 = -kInf;
  double top = kInf;
  double bottom = -kInf;
  bool any = false;
  for (const Segment& segment : line.segments) {
    if (segment.end <= a || segment.start >= b) continue;
    const TextSpan& span = *segment.span;
    const double length =
        segment.end > segment.start ? static_cast<double>(segment.end - segment.start) : 1.0;
    const double from = static_cast<double>(std::max(a, segment.start) - segment.start);
    const double to = static_cast<double>(std::min(b, segment.end) - segment.start);
    x0 = std::min(x0, span.left + from / length * span.width);
    x1 = std::max(x1, span.left + to / length * span.width);
    top = std::min(top, span.top);
    bottom = std::max(bottom, span.top + kLineHeight * span.fontSize);
    any = true;
  }
  if (!any || x1 <= x0) return std::nullopt;
  NormRect box;
  box.nx = std::max(0.0, (x0 - kPadX) / pageWidth);
  box.ny = std::max(0.0, (top - kPadY) / pageHeight);
  box.nw = std::min(1 - box.nx, (x1 - x0 + 2 * kPadX) / pageWidth);
  box.nh = std::min(1 - box.ny, (bottom - top + 2 * kPadY) / pageHeight);
  if (box.nw <= 0 || box.nh <= 0) return std::nullopt;
  return box;
}

bool isBlank(std::string_view term) {
  return term.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos;
}

}  // namespace

std::vector<MatchBox> findInText(const TextExtraction& text, std::string_view term) {
  std::vector<MatchBox> matches;
  if (isBlank(term)) return matches;
  // Lower-casing code point by code point keeps positions in the folded text equal to
  // positions in the original, which the box arithmetic relies on.
  const std::u32string needle = fold(term);
  for (std::size_t p = 0; p < text.pages.size(); ++p) {
    const PageText& page = text.pages[p];
    const double pageWidth = page.width != 0 ? page.width : 1;
    const double pageHeight = page.height != 0 ? page.height : 1;
    std::vector<MatchBox> found;
    for (const auto& spans : groupLines(page)) {
      const JoinedLine line = joinLine(spans);
      for (std::size_t at = line.folded.find(needle); at != std::u32string::npos;
           at = line.folded.find(needle, at + needle.size())) {
        if (auto box = matchBox(line, at, at + needle.size(), pageWidth, pageHeight)) {
          found.push_back({static_cast<int>(p), *box});
        }
      }
    }
    std::stable_sort(found.begin(), found.end(), [](const MatchBox& a, const MatchBox& b) {
      return a.box.ny != b.box.ny ? a.box.ny < b.box.ny : a.box.nx < b.box.nx;
    });
    matches.insert(matches.end(), found.begin(), found.end());
  }
  return matches;
}

std::vector<MatchBox> findText(ByteView pdf, std::string_view term,
                               const TextOptions& options) {
  if (isBlank(term)) return {};
  return findInText(extractText(pdf, 800, options), term);
}

}  // namespace pv
