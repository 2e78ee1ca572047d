/*
 * Turns the positioned text of a PDF into sentences that know their page and their block. Spans
 * are gathered into lines, repeated heads and footers are dropped, and neighbouring lines are
 * grouped into blocks by position, size and font. Each block is joined into one paragraph and only
 * then cut into sentences, so a sentence may run over line ends but not over blocks or pages.
 * Extraction errors and documents without text leave as a Refusal with a sentence for the user and
 * a detail for the log.
 */
#include "pv/ai/document_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include "pv/error.h"

namespace pv::ai {

namespace {

// One line of a page as the extraction placed it.
struct Line {
  std::string text;
  double top = 0;
  double left = 0;
  double right = 0;
  double fontSize = 0;
  std::string font;  // the font of its longest item
  bool rotated = false;
};

// Running heads and footers live in these bands at the top and bottom of a page.
constexpr double kMarginBand = 0.12;
// A line repeated in the bands of this many pages is page furniture, not text.
constexpr int kRepeatedOnPages = 3;

// Spans are taken in the order given, and endsLine closes a line. The line's box grows to cover
// its spans, and its size is that of the largest one.
std::vector<Line> linesOf(const PageText& page) {
  std::vector<Line> lines;
  Line line;
  std::size_t longest = 0;
  bool open = false;
  for (const auto& span : page.spans) {
    if (!open) {
      line = Line{};
      line.top = span.top;
      line.left = span.left;
      longest = 0;
      open = true;
    }
    line.text += span.str;
    line.top = std::min(line.top, span.top);
    line.left = std::min(line.left, span.left);
    line.right = std::max(line.right, span.left + span.width);
    line.fontSize = std::max(line.fontSize, span.fontSize);
    // One tilted span marks the whole line as rotated, and such lines are later left out of the
    // text.
    if (std::abs(span.angle) > 0.01) line.rotated = true;
    // Length is in bytes, and on a tie the earlier span's font stays.
    if (span.str.size() > longest) {
      longest = span.str.size();
      line.font = span.fontName;
    }
    if (span.endsLine) {
      lines.push_back(std::move(line));
      open = false;
    }
  }
  // The last span of a page may lack endsLine; its line is kept all the same.
  if (open) lines.push_back(std::move(line));
  return lines;
}

// Bytes from 0x80 up count as letters, so lines in other scripts are not thrown away as mere
// numbers or rules.
bool hasLetter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80;
  });
}

// Lines that differ only in their numbers ("Page 3 of 40") are the same furniture.
std::string furnitureKey(std::string_view text) {
  std::string key;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isspace(c)) {
      if (!key.empty() && key.back() != ' ') key += ' ';
    } else if (std::isdigit(c)) {
      // A run of digits becomes a single '#', so "Page 9 of 40" and "Page 10 of 40" both give
      // "page # of #".
      if (key.empty() || key.back() != '#') key += '#';
    } else {
      key += static_cast<char>(std::tolower(c));
    }
  }
  while (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

// On a page 800 high the bands are above 96 and below 704. A page without a height has no bands,
// so nothing on it is taken for furniture.
bool inMarginBand(const Line& line, double pageHeight) {
  return pageHeight > 0 &&
         (line.top < kMarginBand * pageHeight || line.top > (1 - kMarginBand) * pageHeight);
}

// Commas, colons and semicolons count as well: the question is whether a short line ends in
// punctuation or looks like a heading.
bool endsSentence(std::string_view text) {
  const std::string t = trimmed(text);
  if (t.empty()) return false;
  const char last = t.back();
  return last == '.' || last == '!' || last == '?' || last == ':' || last == ';' || last == ',';
}

// Whether `next` starts a new paragraph or heading rather than continuing `previous`.
bool startsBlock(const Line& previous, const Line& next, double widest) {
  const double size = std::max(previous.fontSize, next.fontSize);
  // A rise of up to half the font size is tolerated, so small shifts of the baseline do not split
  // a paragraph.
  if (next.top < previous.top - 0.5 * size) return true;  // back up: a new column or box
  // At size 10 a step of 12 continues the block and a step of 20 starts a new one.
  if (next.top - previous.top > 1.9 * size) return true;  // paragraph spacing
  // Sizes 10 and 11 stay together (1 against a limit of 1.1), while 10 and 12 part (2 against
  // 1.2).
  if (std::abs(next.fontSize - previous.fontSize) > 0.1 * size) return true;
  // Short means under 70% of the widest kept line on the page. A full line probably wrapped, so
  // its end says nothing about a new block.
  const bool previousShort = previous.right - previous.left < 0.7 * widest;
  if (previousShort && !endsSentence(previous.text)) return true;  // a heading or list line
  // Only short lines that end in punctuation get this far. After a full-width line a change of
  // font is ignored, since emphasis inside a paragraph can cause it.
  if (previous.font != next.font && previousShort) return true;
  return false;
}

// Joins the lines of one block: a word broken at a line end ("docu-" + "ment") is joined
// again, every other line end becomes one space.
std::string joinLines(const std::vector<const Line*>& lines) {
  std::string out;
  for (const Line* line : lines) {
    const std::string text = trimmed(line->text);
    if (text.empty()) continue;
    // Both sides must be lower-case ASCII letters. "UTF-" followed by "8" therefore keeps its
    // hyphen and gets a space.
    const bool brokenWord = out.size() >= 2 && out.back() == '-' &&
                            std::islower(static_cast<unsigned char>(out[out.size() - 2])) &&
                            std::islower(static_cast<unsigned char>(text.front()));
    if (brokenWord) {
      out.pop_back();
    } else if (!out.empty()) {
      out += ' ';
    }
    out += text;
  }
  // Collapse runs of spaces the layout left inside lines.
  std::string collapsed;
  collapsed.reserve(out.size());
  for (const char c : out) {
    // Tabs and other white space become plain spaces too; splitSentences looks for ' ' alone.
    const bool space = std::isspace(static_cast<unsigned char>(c));
    if (space && (collapsed.empty() || collapsed.back() == ' ')) continue;
    collapsed += space ? ' ' : c;
  }
  return collapsed;
}

// Lower case and without the final dot, because that is how splitSentences and isAbbreviation
// present a word; inner dots stay, as in "e.g".
constexpr std::array<std::string_view, 30> kAbbreviations = {
    "al",  "approx", "cf",   "ch",  "co",   "dept", "dr",  "e.g", "eg",  "eq",
    "eqs", "fig",    "figs", "i.e", "inc",  "jr",   "ltd", "mr",  "mrs", "ms",
    "no",  "nos",    "p",    "pp",  "prof", "resp", "sec", "sr",  "st",  "vs"};

bool isAbbreviation(std::string_view word) {
  std::string lower;
  for (const char c : word) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (std::find(kAbbreviations.begin(), kAbbreviations.end(), lower) != kAbbreviations.end()) {
    return true;
  }
  // An initial ("J. Smith") or a dotted abbreviation's inner letters ("U.S").
  return word.size() == 1 && std::isupper(static_cast<unsigned char>(word[0]));
}

// Digits count as openings, so "It works. 3 files remain." is cut in two. A lower-case ASCII
// letter does not, so a dot before one never ends a sentence.
bool opensSentence(std::string_view rest) {
  if (rest.empty()) return false;
  const auto c = static_cast<unsigned char>(rest[0]);
  if (std::isupper(c) || std::isdigit(c) || c == '(' || c == '"' || c == '\'' || c == '[') {
    return true;
  }
  // Opening typographic quotes and capitals outside ASCII.
  return c >= 0x80;
}

}  // namespace

std::string trimmed(std::string_view text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  while (end > start && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(start, end - start));
}

// Cuts after '.', '!' or '?' when a space and a plausible opening follow. In "See Fig. 3 first.
// Then stop." the dot after "Fig" passes both tests but is an abbreviation, so the only inner cut
// comes after "first."
std::vector<std::string> splitSentences(std::string_view paragraph) {
  std::vector<std::string> sentences;
  std::size_t start = 0;
  const auto emit = [&](std::size_t end) {
    // The space after a cut falls to the next sentence and is trimmed off there; pieces that hold
    // only blanks are dropped.
    std::string sentence = trimmed(paragraph.substr(start, end - start));
    if (!sentence.empty()) sentences.push_back(std::move(sentence));
    start = end;
  };
  for (std::size_t i = 0; i < paragraph.size(); ++i) {
    const char c = paragraph[i];
    if (c != '.' && c != '!' && c != '?') continue;
    // Closing quotes and brackets stay with the sentence they close.
    std::size_t end = i + 1;
    while (end < paragraph.size() && (paragraph[end] == ')' || paragraph[end] == '"' ||
                                      paragraph[end] == '\'' || paragraph[end] == ']')) {
      ++end;
    }
    // The closing typographic quotes, double and single, as their three UTF-8 bytes. At the end of
    // the text substr gives an empty view and nothing matches.
    if (paragraph.substr(end, 3) == "\xE2\x80\x9D" || paragraph.substr(end, 3) == "\xE2\x80\x99") {
      end += 3;
    }
    // A dot inside "3.14" or a file name has no space after it. A mark at the very end is left to
    // the final emit.
    if (end >= paragraph.size() || paragraph[end] != ' ') continue;
    if (!opensSentence(paragraph.substr(end + 1))) continue;
    if (c == '.') {
      // Walks back to the start of the word, stopping at a bracket, so "(e.g." is looked up as
      // "e.g".
      std::size_t wordStart = i;
      while (wordStart > start && paragraph[wordStart - 1] != ' ' &&
             paragraph[wordStart - 1] != '(') {
        --wordStart;
      }
      if (isAbbreviation(paragraph.substr(wordStart, i - wordStart))) continue;
    }
    emit(end);
  }
  // Text without a closing mark, such as a heading, still becomes a sentence.
  emit(paragraph.size());
  return sentences;
}

// Needs two passes: whether a line is furniture is known only once the bands of all pages have
// been seen.
DocumentSentences sentencesFromPages(const std::vector<PageText>& pages) {
  std::vector<std::vector<Line>> pageLines;
  pageLines.reserve(pages.size());
  // Holds sets of page indexes, so a line printed twice on one page counts once.
  std::map<std::string, std::set<std::size_t>> furniturePages;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    pageLines.push_back(linesOf(pages[p]));
    for (const auto& line : pageLines.back()) {
      if (inMarginBand(line, pages[p].height)) furniturePages[furnitureKey(line.text)].insert(p);
    }
  }

  DocumentSentences document;
  document.pageCount = static_cast<int>(pages.size());
  int block = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    std::vector<const Line*> kept;
    double widest = 0;
    for (const auto& line : pageLines[p]) {
      // Bare page numbers go here, as they hold no letter, whatever their position.
      if (line.rotated || !hasLetter(line.text)) continue;
      // The band is tested again so that body text which happens to share a footer's words is
      // kept.
      if (inMarginBand(line, pages[p].height) &&
          furniturePages[furnitureKey(line.text)].size() >= kRepeatedOnPages) {
        continue;
      }
      // Points into pageLines, which must not change from here on.
      kept.push_back(&line);
      // Measured over kept lines only, so that furniture and rotated text do not alter what counts
      // as short.
      widest = std::max(widest, line.right - line.left);
    }
    std::vector<const Line*> current;
    const auto flush = [&] {
      if (current.empty()) return;
      for (auto& text : splitSentences(joinLines(current))) {
        document.sentences.push_back({std::move(text), static_cast<int>(p), block});
      }
      // The number is not reset per page, so two sentences share a block number only if they come
      // from the same block.
      ++block;
      current.clear();
    };
    for (const Line* line : kept) {
      if (!current.empty() && startsBlock(*current.back(), *line, widest)) flush();
      current.push_back(line);
    }
    // The end of a page closes its block, so a paragraph that runs over the page break becomes
    // two.
    flush();
  }
  return document;
}

DocumentSentences readSentences(ByteView pdf) {
  TextExtraction text;
  try {
    TextOptions options;
    options.timeLimitMs = kReadTimeLimitMs;
    text = extractText(pdf, 800, options);
  } catch (const Error& e) {
    switch (e.kind()) {
      case Error::Kind::PasswordNeeded:
      case Error::Kind::PasswordWrong:
      case Error::Kind::Encrypted:
        throw Refusal(std::string(kPasswordSentence), e.what());
      case Error::Kind::Timeout:
        throw Refusal(std::string(kTooLongSentence), e.what());
      default:
        throw Refusal(std::string(kUnreadableSentence), e.what());
    }
  }
  DocumentSentences document = sentencesFromPages(text.pages);
  // Callers can count on at least one sentence; a scan without text ends here.
  if (document.sentences.empty()) {
    throw Refusal(std::string(kNoTextSentence),
                  "no text on any of " + std::to_string(text.pages.size()) + " pages");
  }
  return document;
}

}  // namespace pv::ai
