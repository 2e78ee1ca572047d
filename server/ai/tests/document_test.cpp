/*
 * Checks how a PDF's text becomes sentences, and how questions and summaries are served from them.
 * The layout tests build their pages by hand: pageOf turns lines into positioned spans for
 * sentencesFromPages, and textsOf reduces the result to plain strings. The other tests start from
 * the handbook's bytes on disk and skip themselves when readFile brings back nothing. Answers are
 * judged through citePages, by the page they lead to and not by their wording, while refusals are
 * judged by the sentence the Refusal carries.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cite_pages.h"
#include "pv/ai/answer.h"
#include "pv/ai/document_ai.h"
#include "pv/ai/summarise.h"
#include "pv/images.h"
#include "pv/render.h"
#include "pv/text.h"

namespace pv::ai {
namespace {

// A real manual that every desktop with GTK has: the MIME database's own handbook.
const char* const kManual = "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf";

Bytes readFile(const std::string& path) {
  // A file that cannot be opened reads as no bytes at all, with no error raised; the tests take
  // that empty result as the sign to skip.
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// One line of a page at 800 px wide, 1000 px high: its top and font size.
struct LineSpec {
  std::string text;
  double top;
  double fontSize = 10;
  std::string font = "Times-Roman";
};

// Besides the text, only top, size and font differ between lines. Each line becomes one span that
// ends its line, and the same text goes into page.text, so spans and text agree.
PageText pageOf(const std::vector<LineSpec>& lines) {
  PageText page;
  page.width = 800;
  page.height = 1000;
  for (const auto& line : lines) {
    TextSpan span;
    span.str = line.text;
    span.left = 100;
    span.top = line.top;
    span.width = 600;  // every line full width: only the layout rules below decide
    span.fontSize = line.fontSize;
    span.fontName = line.font;
    span.endsLine = true;
    page.spans.push_back(span);
    page.text += line.text + "\n";
  }
  return page;
}

std::vector<std::string> textsOf(const DocumentSentences& document) {
  std::vector<std::string> texts;
  for (const auto& sentence : document.sentences) texts.push_back(sentence.text);
  return texts;
}

TEST(SentencesFromPages, LeaveOutPageFurnitureAndKeepHeadingsApart) {
  std::vector<PageText> pages;
  // The first line is the same on each page and the last differs only in its number, so both must
  // be taken for furniture. The hyphenated line at 200 and the one at 212 must come out joined, as
  // "sentence".
  for (int i = 1; i <= 3; ++i) {
    pages.push_back(pageOf({
        {"User Guide — Chapter 2", 40},
        {"Body text of page " + std::to_string(i) + " starts here and the sen-", 200},
        {"tence goes on.", 212},
        {"Page " + std::to_string(i) + " of 3", 960},
    }));
  }
  // The second page swaps the body for a 16-point bold heading among 10-point lines, and for a
  // jump from 230 to 290, where the body lines of the other pages lie 12 apart.
  pages[1] = pageOf({
      {"User Guide — Chapter 2", 40},
      {"Setting up", 200, 16, "Times-Bold"},
      {"Plug the cable in. Turn it on.", 230},
      {"A new paragraph after a gap.", 290},
      {"Page 2 of 3", 960},
  });
  const DocumentSentences document = sentencesFromPages(pages);
  EXPECT_EQ(textsOf(document), (std::vector<std::string>{
                                   "Body text of page 1 starts here and the sentence goes on.",
                                   "Setting up",
                                   "Plug the cable in.",
                                   "Turn it on.",
                                   "A new paragraph after a gap.",
                                   "Body text of page 3 starts here and the sentence goes on.",
                               }));
  ASSERT_EQ(document.sentences.size(), 6u);
  // Pages count from zero, so the heading on the second page has page 1.
  EXPECT_EQ(document.sentences[1].page, 1);
  EXPECT_NE(document.sentences[1].block, document.sentences[2].block);  // heading apart
  EXPECT_EQ(document.sentences[2].block, document.sentences[3].block);
  EXPECT_NE(document.sentences[3].block, document.sentences[4].block);  // spacing apart
}

TEST(SentencesFromPages, KeepALineThatRepeatsInTheBodyOnly) {
  // A top of 500 on a page 1000 high is the middle, so repetition alone must not drop the line.
  const LineSpec note{"Keep the lid closed while it runs.", 500};
  const DocumentSentences document =
      sentencesFromPages({pageOf({note}), pageOf({note}), pageOf({note})});
  EXPECT_EQ(document.sentences.size(), 3u);
}

TEST(ReadSentences, RefusesWhatCannotBeRead) {
  // A scan: the picture of a page, with no text behind it.
  const Bytes manual = readFile(kManual);
  if (manual.empty()) GTEST_SKIP() << kManual << " is not installed";
  const auto picture = renderAllPages(manual, 400);
  ASSERT_FALSE(picture.empty());
  const Bytes scan = imagesToPdf({{"page.png", "image/png", picture.front().png}});
  const std::string notAPdf = "just some words, not a PDF";

  const struct {
    const char* name;
    ByteView pdf;
    std::string_view sentence;
  } cases[] = {
      {"scanned page", scan, kNoTextSentence},
      {"not a PDF", ByteView(reinterpret_cast<const std::uint8_t*>(notAPdf.data()), notAPdf.size()),
       kUnreadableSentence},
  };
  for (const auto& c : cases) {
    try {
      summariseDocument(c.pdf, std::nullopt, [](const std::string&) {});
      ADD_FAILURE() << c.name << ": no refusal";
    } catch (const Refusal& e) {
      EXPECT_EQ(e.sentence(), c.sentence) << c.name << " (" << e.what() << ")";
    }
  }
}

TEST(AskDocument, AnswersFromARealManualSoThatTheAppCitesTheRightPage) {
  const Bytes manual = readFile(kManual);
  if (manual.empty()) GTEST_SKIP() << kManual << " is not installed";
  std::vector<std::string> pageTexts;
  // Keeps page order, since citePages answers with indexes into this list.
  for (const auto& page : extractText(manual).pages) pageTexts.push_back(page.text);

  // Pages (zero-based) found by reading the handbook.
  const struct {
    const char* question;
    int page;
  } cases[] = {
      {"What type should be used when no magic rule matches binary data?", 14},
      {"When is a type a subclass of another type?", 13},
      {"What do alias elements indicate?", 4},
  };
  for (const auto& c : cases) {
    const AskResult result = askDocument(manual, c.question, std::nullopt, {});
    ASSERT_TRUE(result.found) << c.question;
    const auto cited = test::citePages(result.answer, pageTexts);
    // The expected page need only be among the cited ones, of which there are at most three.
    EXPECT_NE(std::find(cited.begin(), cited.end(), c.page), cited.end()) << c.question << "\n"
                                                                          << result.answer;
  }
  EXPECT_FALSE(
      askDocument(manual, "How do I bake sourdough bread at home?", std::nullopt, {}).found);
}

TEST(AskDocument, RefusesABlankOrOverlongQuestion) {
  const Bytes manual = readFile(kManual);
  if (manual.empty()) GTEST_SKIP() << kManual << " is not installed";
  const struct {
    std::string question;
    std::string_view sentence;
  } cases[] = {
      {"   ", kNoQuestionSentence},
      {std::string(kMaxQuestionBytes + 1, 'a'), kLongQuestionSentence},
  };
  // Three spaces must count as no question, and kMaxQuestionBytes + 1 is the smallest length over
  // the limit.
  for (const auto& c : cases) {
    try {
      askDocument(manual, c.question, std::nullopt, {});
      ADD_FAILURE() << "no refusal for a question of " << c.question.size() << " bytes";
    } catch (const Refusal& e) {
      EXPECT_EQ(e.sentence(), c.sentence);
    }
  }
}

TEST(SummariseDocument, GivesAtMostEightSentencesOfTheManualInDocumentOrder) {
  const Bytes manual = readFile(kManual);
  if (manual.empty()) GTEST_SKIP() << kManual << " is not installed";
  const std::string summary = summariseDocument(manual, std::nullopt, {});
  // Repeats the summary's steps one by one, reading, picking and joining, so both ways must come
  // to the same text.
  const DocumentSentences document = readSentences(manual);
  const auto picked = representativeSentences(document);
  EXPECT_EQ(summary, joinSentences(picked));
  ASSERT_FALSE(picked.empty());
  EXPECT_LE(picked.size(), kSummarySentences);
  // Each summary sentence is a sentence of the manual, later ones further on.
  std::size_t from = 0;
  for (const auto& sentence : picked) {
    std::size_t at = from;
    while (at < document.sentences.size() && document.sentences[at].text != sentence.text) ++at;
    ASSERT_LT(at, document.sentences.size()) << sentence.text;
    // Starts the next search one past this match: after a sentence found at 3 the next must be at
    // 4 or later, so one place cannot serve twice.
    from = at + 1;
  }
}

}  // namespace
}  // namespace pv::ai
