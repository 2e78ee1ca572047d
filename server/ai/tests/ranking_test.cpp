/*
 * Tests how sentences are ranked for a question and for a summary, on small documents written in
 * the code, so no PDF is needed. documentOf turns pages of paragraphs into the DocumentSentences
 * that answerFromDocument, bestPassages and representativeSentences take. Three of the tests share
 * the printer manual: its contents page repeats the headings and its last page is off the topic,
 * so a ranking by shared words alone has something to trip over. Smaller garden texts cover
 * repeats, code, short lines and the limit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pv/ai/answer.h"
#include "pv/ai/summarise.h"

namespace pv::ai {
namespace {

// A document written as pages of paragraphs; each paragraph is split as the reader would.
DocumentSentences documentOf(const std::vector<std::vector<std::string>>& pages) {
  DocumentSentences document;
  document.pageCount = static_cast<int>(pages.size());
  // Runs on over page ends and steps once for each paragraph, so a number belongs to one paragraph
  // of the whole document. In the printer manual the contents page takes 0 to 3, the heading
  // "Loading paper" 4 and the text below it 5.
  int block = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (const auto& paragraph : pages[p]) {
      for (auto& sentence : splitSentences(paragraph)) {
        document.sentences.push_back({std::move(sentence), static_cast<int>(p), block});
      }
      ++block;
    }
  }
  return document;
}

// A short printer manual: one page per topic, a contents page first.
const DocumentSentences& printerManual() {
  // Built on the first call and then shared by reference; it is const because a change made in one
  // test would reach the others.
  static const DocumentSentences document = documentOf({
      {"Contents", "Loading paper . . . . . . . 2", "Replacing the toner cartridge . . . . 3",
       "Cleaning the print head . . . . 4"},
      {"Loading paper",
       "Open the paper tray by pulling it towards you until it stops. Fan the stack of paper "
       "before you place it in the tray with the print side down. Slide the paper guides "
       "against the edges of the stack and push the tray back into the printer."},
      {"Replacing the toner cartridge",
       "When the toner light blinks, the toner cartridge is nearly empty and should be replaced "
       "soon. Lift the front cover of the printer and pull the old toner cartridge out by its "
       "handle. Shake the new toner cartridge gently five times before you insert it."},
      {"Cleaning the print head",
       "Streaks on printed pages mean the print head needs cleaning. Start the cleaning cycle "
       "from the maintenance menu of the printer and wait until the light stops blinking. "
       "Print a test page to check that the streaks are gone."},
      {"Our office cafeteria serves soup on Fridays."},
  });
  return document;
}

TEST(AnswerFromDocument, FindsThePageThatAnswersAndRefusesOffTopicQuestions) {
  const struct {
    const char* question;
    bool found;
    // Counted from zero; -1 stands where no answer is expected and is not compared.
    int page;
  } cases[] = {
      {"How do I replace the toner cartridge?", true, 2},
      {"What do streaks on printed pages mean?", true, 3},
      {"How should I place the stack of paper in the tray?", true, 1},
      {"How do I load paper?", true, 1},  // the contents page names it too, but answers nothing
      {"What is the capital of France?", false, -1},
      {"What is it?", false, -1},  // nothing but stop words
      {"", false, -1},
  };
  for (const auto& c : cases) {
    const Answer answer = answerFromDocument(printerManual(), c.question);
    EXPECT_EQ(answer.found, c.found) << c.question << " (relevance " << answer.relevance << ")";
    if (c.found) {
      EXPECT_EQ(answer.page, c.page) << c.question;
      EXPECT_FALSE(answer.text.empty()) << c.question;
    } else {
      // A refused question must leave no text behind, not even a weak passage.
      EXPECT_TRUE(answer.text.empty()) << c.question;
    }
  }
}

TEST(AnswerFromDocument, ANoteOfShortLinesAnswersFromThem) {
  // Headings alone answer nothing in a manual, but a note made only of short lines has no
  // other text to answer from.
  const auto notes = documentOf({{"Welcome to the garden guide."},
                                 {"Tomatoes need water daily."},
                                 {"Roses prefer pruning in spring."}});
  // Shares "roses", "prefer" and "pruning" with the third page alone, which is page 2 counted from
  // zero.
  const Answer answer = answerFromDocument(notes, "When do roses prefer pruning?");
  EXPECT_TRUE(answer.found) << answer.relevance;
  EXPECT_EQ(answer.page, 2);
  EXPECT_FALSE(answerFromDocument(notes, "What is the capital of France?").found);
}

TEST(BestPassages, NeverCrossAPageEndNorRepeatASentence) {
  // The words come from several topics, so passages from different pages compete, and a limit of
  // 10 leaves room for more than one.
  const auto passages = bestPassages(printerManual(), "printer paper toner cleaning", 10);
  ASSERT_FALSE(passages.empty());
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < passages.size(); ++i) {
    // The first passage has none before it, and the unsigned i - 1 would wrap round at 0.
    if (i > 0) {
      EXPECT_GE(passages[i - 1].relevance, passages[i].relevance);
    }
    // Every sentence of a passage belongs to the page the passage names.
    for (const auto& sentence : printerManual().sentences) {
      // Matches by substring, so a short sentence also counts where it is part of a longer one.
      if (passages[i].text.find(sentence.text) != std::string::npos) {
        EXPECT_EQ(sentence.page, passages[i].page) << sentence.text;
        // The list is kept over all passages, so a sentence shared by two of them fails here.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), sentence.text), 0) << sentence.text;
        seen.push_back(sentence.text);
      }
    }
  }
}

TEST(RepresentativeSentences, KeepsTheDocumentsTopicInDocumentOrder) {
  const auto picked = representativeSentences(printerManual(), 3);
  ASSERT_EQ(picked.size(), 3u);
  for (std::size_t i = 1; i < picked.size(); ++i) {
    // Page and block make one sort key: page 1, block 5 gives 1005 and page 2, block 7 gives 2007.
    // Blocks in the printer manual end at 10, so they cannot reach the next page's thousand. The
    // strict comparison also wants each picked sentence to come from a different block.
    EXPECT_LT(picked[i - 1].page * 1000 + picked[i - 1].block,
              picked[i].page * 1000 + picked[i].block);
  }
  for (const auto& sentence : picked) {
    EXPECT_EQ(sentence.text.find("cafeteria"), std::string::npos);  // off the topic
    EXPECT_EQ(sentence.text.find(". . ."), std::string::npos);      // a contents line
    EXPECT_NE(sentence.text, "Loading paper");                      // a heading
  }
}

TEST(RepresentativeSentences, LeavesOutNearRepeatsAndNonProse) {
  const struct {
    const char* name;
    std::vector<std::vector<std::string>> pages;
    std::size_t limit;
    std::vector<std::string> picked;
  } cases[] = {
      {"a repeated sentence is picked once",
       {{"The garden pump moves water from the well to the garden beds."},
        {"The garden pump moves water from the well to the garden beds."},
        {"Check the garden pump filter for leaves before the water season starts."}},
       8,
       {"The garden pump moves water from the well to the garden beds.",
        "Check the garden pump filter for leaves before the water season starts."}},
      {"headings, code and short lines never make a summary",
       {{"Garden pump", "pump.start(water=true); garden_bed = {1, 2};", "See below.",
         "The garden pump moves water from the well to the garden beds."}},
       8,
       {"The garden pump moves water from the well to the garden beds."}},
      {"the limit holds",
       {{"The garden pump moves water from the well to the garden beds. The pump filter keeps "
         "leaves out of the water pipes of the garden. A pump timer waters the garden beds at "
         "dawn every single day."}},
       2,
       {}},
      {"without prose, the opening lines",
       {{"Garden pump", "Model GP-200", "Spare parts"}, {"Order form"}},
       2,
       {"Garden pump", "Model GP-200"}},
      {"no text, no summary", {{}}, 8, {}},
  };
  for (const auto& c : cases) {
    const auto picked = representativeSentences(documentOf(c.pages), c.limit);
    EXPECT_LE(picked.size(), c.limit) << c.name;
    // With an empty expected list only the limit is checked: in "the limit holds" it is left open
    // which of the three sentences are picked.
    if (c.picked.empty()) continue;
    std::vector<std::string> texts;
    for (const auto& sentence : picked) texts.push_back(sentence.text);
    EXPECT_EQ(texts, c.picked) << c.name;
  }
}

TEST(JoinSentences, ParagraphsApartSentencesTogether) {
  // The blocks are 0, 0, 4 and 5: sentences of one block are joined by a space, and a change of
  // block puts one blank line, however far the number jumps.
  const std::vector<Sentence> sentences = {
      {"One.", 0, 0}, {"Two.", 0, 0}, {"Three.", 0, 4}, {"Four.", 1, 5}};
  EXPECT_EQ(joinSentences(sentences), "One. Two.\n\nThree.\n\nFour.");
}

}  // namespace
}  // namespace pv::ai
