/*
 * Pins down two text steps: cutting a paragraph into sentences and turning text into terms. Both
 * tests are tables of an input and its expected list, compared whole and in order, so a missing,
 * extra or moved item fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pv/ai/document_text.h"
#include "pv/ai/terms.h"

namespace pv::ai {
namespace {

struct SplitCase {
  const char* name;
  std::string paragraph;
  std::vector<std::string> sentences;
};

TEST(SplitSentences, SplitsAtSentenceEndsOnly) {
  // A dot alone does not cut: 3.14 has no space after it, "foo. then" goes on in lower case, and
  // "e.g. Vectors" holds together although a capital follows. The space between two sentences
  // belongs to neither.
  const SplitCase cases[] = {
      {"two plain sentences",
       "The file opens. It has three pages.",
       {"The file opens.", "It has three pages."}},
      {"question and exclamation", "Is it open? Yes! Good.", {"Is it open?", "Yes!", "Good."}},
      {"abbreviations stay inside",
       "Use a list, e.g. Vectors or frames. See Fig. 3 for more.",
       {"Use a list, e.g. Vectors or frames.", "See Fig. 3 for more."}},
      {"initials stay inside",
       "Written by J. Chambers and others. It sold well.",
       {"Written by J. Chambers and others.", "It sold well."}},
      {"decimal numbers stay whole",
       "The value is 3.14 exactly. Next one.",
       {"The value is 3.14 exactly.", "Next one."}},
      {"a lower-case word after a dot continues",
       "Call foo. then bar. It works.",
       {"Call foo. then bar.", "It works."}},
      {"closing quote stays with its sentence",
       "He said \"stop.\" Then he left.",
       {"He said \"stop.\"", "Then he left."}},
      {"typographic closing quote", "It is “done.” Then more.", {"It is “done.”", "Then more."}},
      {"a digit opens a sentence",
       "It ends here. 42 is the answer.",
       {"It ends here.", "42 is the answer."}},
      {"no terminator", "A heading without a dot", {"A heading without a dot"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(splitSentences(c.paragraph), c.sentences) << c.name;
  }
}

TEST(TermReader, LowersStemsAndDropsStopWords) {
  // "Installing" and "install" both end as "instal", so different forms of a word can meet. The
  // lone letters R and x give no term, while 42 and y2 do.
  const struct {
    const char* text;
    std::vector<std::string> terms;
  } cases[] = {
      {"Installing the packages", {"instal", "packag"}},
      {"How do I install a package?", {"instal", "packag"}},
      {"R’s “vectors” — and matrices", {"vector", "matric"}},
      {"naïve café", {"naïv", "café"}},
      {"x = 42 + y2", {"42", "y2"}},
      {"non\u00a0breaking", {"non", "break"}},
  };
  // One reader serves all cases, so nothing of one text may show in the next.
  TermReader reader;
  for (const auto& c : cases) {
    EXPECT_EQ(reader.terms(c.text), c.terms) << c.text;
  }
}

}  // namespace
}  // namespace pv::ai
