/*
 * Tests the question and summary endpoints over HTTP with a real PDF. The fixture loads that PDF
 * before each test and skips the test when it is not installed, so a run without failures may have
 * checked nothing. Answers and summaries are compared with what the library extracts from the same
 * bytes, not with fixed wording. The refusals cover documents without text, content that is no
 * PDF, missing fields and callers who are not signed in.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cite_pages.h"
#include "harness.h"
#include "pv/ai/document_text.h"
#include "pv/ai/summarise.h"
#include "pv/images.h"
#include "pv/render.h"
#include "pv/text.h"

namespace pv::server::test {
namespace {

// A real manual that every desktop with GTK has: the MIME database's own handbook.
const char* const kManual = "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf";

// Gives an empty string when the file cannot be opened, which SetUp takes as the sign that the
// manual is missing. Binary mode keeps the bytes unchanged on platforms that translate line ends.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The view owns nothing, so the string has to outlive it.
ByteView bytesOf(const std::string& content) {
  return {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()};
}

// The part is declared a PDF whatever the bytes are, so the "not a PDF" case tests the content and
// not the declared type.
FormField pdfPart(const std::string& bytes) {
  return {"file", bytes, "handbook.pdf", "application/pdf"};
}

FormField textPart(const std::string& name, const std::string& text) {
  return {name, text, "", ""};
}

class AiTest : public SharedServerTest<AiTest> {
 public:
  // signedInClient uses this address, so the two have to change together.
  static std::vector<Account> accounts() { return {{"ada@example.com", "correct horse", "Ada"}}; }

 protected:
  // A skip in SetUp also keeps the test body from running, so the bodies can rely on manual_ not
  // being empty.
  void SetUp() override {
    manual_ = readFile(kManual);
    if (manual_.empty()) GTEST_SKIP() << kManual << " is not installed";
  }
  static HttpClient signedInClient() { return apiAs("ada@example.com"); }
  std::string manual_;
};

TEST_F(AiTest, AnAnswerLeadsTheAppToThePageThatHoldsIt) {
  // The position in this vector serves as the zero-based page number, so a page without text must
  // keep its place as well.
  std::vector<std::string> pageTexts;
  for (const auto& page : extractText(bytesOf(manual_)).pages) pageTexts.push_back(page.text);
  // Pages (zero-based) found by reading the handbook.
  const struct {
    const char* question;
    int page;
  } cases[] = {
      {"What type should be used when no magic rule matches binary data?", 14},
      {"Which files does update-mime-database create?", 2},
  };
  HttpClient client = signedInClient();
  for (const auto& c : cases) {
    const HttpResponse response =
        client.postMultipart("/ai/pdf-ask", {pdfPart(manual_), textPart("question", c.question)});
    ASSERT_EQ(response.status, 200) << c.question << ": " << response.body;
    const auto json = response.json();
    ASSERT_TRUE(json["found"].get<bool>()) << c.question;
    const auto cited = ai::test::citePages(json["answer"].get<std::string>(), pageTexts);
    // The expected page only has to be among those cited; further pages do not fail the test.
    EXPECT_NE(std::find(cited.begin(), cited.end(), c.page), cited.end()) << c.question << "\n"
                                                                          << json["answer"];
  }

  // A question the handbook does not answer is still a success with status 200, but with found set
  // to false and no answer text.
  const HttpResponse offTopic = client.postMultipart(
      "/ai/pdf-ask",
      {pdfPart(manual_), textPart("question", "Who won the football world cup in 2018?")});
  ASSERT_EQ(offTopic.status, 200);
  EXPECT_EQ(offTopic.json()["found"], false);
  EXPECT_EQ(offTopic.json()["answer"], "");
}

TEST_F(AiTest, ASummaryIsAtMostEightSentencesOfTheDocumentInItsOrder) {
  const HttpResponse response =
      signedInClient().postMultipart("/ai/pdf-summarise", {pdfPart(manual_)});
  ASSERT_EQ(response.status, 200) << response.body;
  const std::string summary = response.json()["summary"].get<std::string>();

  std::vector<std::string> sentences;
  // Splits at blank lines first, so that no sentence runs across a paragraph break. Take A. and B.
  // with two newlines between, six characters: the first round reads 0 to 2 and moves start to 4;
  // the second finds no break, so the end is cut to 6, and start becomes 8, which ends the loop.
  std::size_t start = 0;
  while (start <= summary.size()) {
    const std::size_t end = std::min(summary.find("\n\n", start), summary.size());
    for (auto& s : ai::splitSentences(summary.substr(start, end - start))) {
      sentences.push_back(std::move(s));
    }
    start = end + 2;
  }
  ASSERT_FALSE(sentences.empty());
  EXPECT_LE(sentences.size(), ai::kSummarySentences);
  const auto document = ai::readSentences(bytesOf(manual_));
  // Each search begins after the previous match. A sentence therefore fails if it is not word for
  // word in the document, comes out of order, or is repeated more often than the document has it.
  std::size_t from = 0;
  for (const auto& sentence : sentences) {
    std::size_t at = from;
    while (at < document.sentences.size() && document.sentences[at].text != sentence) ++at;
    ASSERT_LT(at, document.sentences.size()) << "not in the document after the last: " << sentence;
    from = at + 1;
  }
}

TEST_F(AiTest, RefusesWithASentence) {
  // Makes a scan out of the manual: its first page is rendered to a picture and put back into a
  // PDF, which leaves a page without a text layer.
  const auto picture = renderAllPages(bytesOf(manual_), 400);
  ASSERT_FALSE(picture.empty());
  const Bytes scanBytes = imagesToPdf({{"page.png", "image/png", picture.front().png}});
  const std::string scan(scanBytes.begin(), scanBytes.end());

  // An empty message leaves the wording open; the answer must then still carry some message.
  const struct {
    const char* name;
    const char* path;
    std::vector<FormField> fields;
    long status;
    std::string message;
  } cases[] = {
      {"summary of a scan",
       "/ai/pdf-summarise",
       {pdfPart(scan)},
       422,
       std::string(ai::kNoTextSentence)},
      {"question on a scan",
       "/ai/pdf-ask",
       {pdfPart(scan), textPart("question", "What is it about?")},
       422,
       std::string(ai::kNoTextSentence)},
      {"not a PDF",
       "/ai/pdf-summarise",
       {pdfPart("plain words")},
       422,
       std::string(ai::kUnreadableSentence)},
      {"no question", "/ai/pdf-ask", {pdfPart(manual_)}, 400, ""},
      {"no file", "/ai/pdf-summarise", {textPart("question", "What?")}, 400, ""},
  };
  HttpClient client = signedInClient();
  for (const auto& c : cases) {
    const HttpResponse response = client.postMultipart(c.path, c.fields);
    EXPECT_EQ(response.status, c.status) << c.name;
    if (!c.message.empty()) {
      EXPECT_EQ(response.message(), c.message) << c.name;
    } else {
      EXPECT_FALSE(response.message().empty()) << c.name;
    }
  }
}

// The file and the question are both sent, so the 401 cannot stem from a missing field. No token
// and an invalid one must be refused alike.
TEST_F(AiTest, OnlySignedInUsersAreServed) {
  for (const char* path : {"/ai/pdf-summarise", "/ai/pdf-ask"}) {
    HttpClient client = server().api();
    const std::vector<FormField> fields = {pdfPart(manual_),
                                           textPart("question", "What is it about?")};
    EXPECT_EQ(client.postMultipart(path, fields).status, 401) << path;
    client.setBearer("not-a-token");
    EXPECT_EQ(client.postMultipart(path, fields).status, 401) << path;
  }
}

}  // namespace
}  // namespace pv::server::test
