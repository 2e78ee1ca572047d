/*
 * Sends named engine commands with JSON arguments and checks the JSON or error kind that comes
 * back. The fixture registers the commands on a command set that shares one blob store: put()
 * stores a generated PDF there, and call() refers to it by the id. Commands that change a document
 * answer with the id of a new one, so a test feeds that id to the next command while the old id
 * still reads as before. Renderer commands work on a handle from renderer_open instead, which must
 * come first and ends with renderer_destroy.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>

#include <glib.h>

#include "engine_service/engine_commands.h"
#include "pv/assembly.h"
#include "pdf_fixtures.h"

namespace pv {
namespace {

using nlohmann::json;

// GoogleTest builds a new fixture for each test, so documents stored by one test are not there for
// the next.
class EngineCommandsTest : public ::testing::Test {
 protected:
  // The limit is a parameter so that a derived fixture can shorten it before the commands are
  // registered. The callback handed over does nothing, as these tests look at replies alone.
  explicit EngineCommandsTest(int textTimeLimitMs = kTextTimeLimitMs) {
    engine_service::addEngineCommands(set_, blobs_, [](const std::string&, const json&) {},
                                      textTimeLimitMs);
  }

  // Moves the bytes into the store and keeps just the id, which is what the commands take as "id".
  std::uint64_t put(Bytes pdf) { return blobs_.put(std::move(pdf)).id; }

  // Runs the command by name through callNow and hands back its reply, so a failure arrives as a
  // Reply with an errorKind to compare.
  Reply call(const std::string& name, json args) {
    return callNow(set_, name, Request{std::move(args), nullptr});
  }

  CommandSet set_;
  BlobStore blobs_;
};

TEST_F(EngineCommandsTest, TextAndFindOpenAnEncryptedDocumentWithThePasswordGiven) {
  test::DocumentSpec spec;
  spec.pages = {{"sealed minutes"}};
  spec.userPassword = "user pw";
  spec.ownerPassword = "owner pw";
  const auto id = put(test::makePdf(spec));

  // Each case goes to both the find and the extract command, since both have to open the document
  // themselves.
  struct Case {
    const char* name;
    // Null cannot be sent as it stands: the code below adds the key only for a non-null value, so
    // that "no password" means an absent key.
    json password;  // null: left out
    // A null pointer marks the case that must succeed.
    const char* error;  // the failure's kind
  };
  // "owner" is only the beginning of the owner password "owner pw", so it also shows that a
  // partial match does not open the document.
  const Case cases[] = {
      {"no password", nullptr, "password-needed"},
      {"wrong password", "owner", "password-wrong"},
      {"the password", "user pw", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The page says "minutes" in lower case, so the hit expected below also shows that the search
    // ignores case.
    json find = {{"id", id}, {"term", "MINUTES"}};
    json text = {{"id", id}};
    if (!c.password.is_null()) find["password"] = text["password"] = c.password;
    const Reply found = call("pdf_find_text", find);
    const Reply extracted = call("pdf_extract_text", text);
    if (c.error != nullptr) {
      EXPECT_EQ(found.errorKind, c.error) << found.message;
      EXPECT_EQ(extracted.errorKind, c.error) << extracted.message;
      // A failed reply has no result to look into, so the checks below are for the successful case
      // alone.
      continue;
    }
    // ASSERT rather than EXPECT, because the lines after it read into the value, which is of use
    // only in a JSON reply.
    ASSERT_EQ(found.kind, Reply::Kind::Json) << found.message;
    EXPECT_EQ(found.value.size(), 1u);
    ASSERT_EQ(extracted.kind, Reply::Kind::Json) << extracted.message;
    EXPECT_NE(extracted.value["fullText"].get<std::string>().find("sealed minutes"),
              std::string::npos);
  }
}

// Two endless finds on one document: whichever comes second stops the first, and the next
// search (here with a blank term, as when the user clears the bar) stops the second. Without
// that, both engine threads would stay busy with one document.
TEST_F(EngineCommandsTest, ANewerFindStopsTheEarlierOneOnTheSameDocument) {
  // The search of this document must outlast the test's own steps: if it finished by itself, there
  // would be nothing left to cancel.
  const auto hostile = put(test::nestedFormsPdf(16, 8));
  const json endless = {{"id", hostile}, {"term", "deep"}};
  // std::launch::async forces a thread of its own for each call; a deferred call would not start
  // until get(), and the loop below would never see it ready. The futures also wait for their
  // calls when destroyed, so the lambdas' references to locals stay valid on an early return.
  auto first = std::async(std::launch::async, [&] { return call("pdf_find_text", endless); });
  auto second = std::async(std::launch::async, [&] { return call("pdf_find_text", endless); });
  // Wait for the one stopped by the other; then the survivor is the running search.
  while (first.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready &&
         second.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
  }
  // A blank term has nothing to look for and answers an empty list, yet it still counts as a newer
  // find on this document and so ends the survivor.
  const Reply cleared = call("pdf_find_text", {{"id", hostile}, {"term", " "}});
  ASSERT_EQ(cleared.kind, Reply::Kind::Json) << cleared.message;
  EXPECT_TRUE(cleared.value.empty());
  // Which of the two started first is left to the scheduler, so the test asks only that both end
  // as cancelled.
  for (Reply reply : {first.get(), second.get()}) {
    EXPECT_EQ(reply.errorKind, "cancelled") << reply.message;
  }

  // Another document is searched as usual meanwhile and after.
  const auto plain = put(test::makePdf(1, "plain"));
  // The cancelling is per document: this one has its own id, and its single page gives one hit for
  // "plain1".
  EXPECT_EQ(call("pdf_find_text", {{"id", plain}, {"term", "plain1"}}).value.size(), 1u);
}

// Closing the find bar or the tab stops the search still running on the document; the next
// search of another document runs as usual.
TEST_F(EngineCommandsTest, CancellingTheFindsOfADocumentStopsThem) {
  const auto hostile = put(test::nestedFormsPdf(16, 8));
  const auto plain = put(test::makePdf(1, "plain"));
  // Runs on another thread because the call does not return until the cancel below has reached it.
  auto running = std::async(std::launch::async, [&] {
    return call("pdf_find_text", {{"id", hostile}, {"term", "deep"}});
  });
  // The cancel may come before the search has registered: repeat until it has answered.
  while (running.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    // A cancel that finds no search yet must still answer with JSON, or the loop would fail on a
    // round that merely came too early.
    ASSERT_EQ(call("pdf_find_cancel", {{"id", hostile}}).kind, Reply::Kind::Json);
  }
  // The loop has ended only because the future is ready, so get() does not block here.
  EXPECT_EQ(running.get().errorKind, "cancelled");
  EXPECT_EQ(call("pdf_find_text", {{"id", plain}, {"term", "plain1"}}).value.size(), 1u);
}

// Runs the same commands with a 200 ms limit on text work, so that a timeout can be reached
// quickly in a test.
class EngineCommandsWithShortTextLimit : public EngineCommandsTest {
 protected:
  // TEST_F needs a fixture it can construct without arguments, hence a subclass to carry the
  // value.
  EngineCommandsWithShortTextLimit() : EngineCommandsTest(200) {}
};

TEST_F(EngineCommandsWithShortTextLimit, ADocumentWhoseTextRanOutOfTimeFailsAtOnceAfterwards) {
  const auto hostile = put(test::nestedFormsPdf(16, 8));
  const Reply first = call("pdf_extract_text", {{"id", hostile}});
  // Compares the whole rejection object, so an extra or missing key would fail as well as a wrong
  // kind or message.
  EXPECT_EQ(first.rejection(), json({{"kind", "timeout"}, {"message", "text extraction timed out"}}));
  // The first timeout came from extraction, but a find on the same document must fail from it too.
  // Both commands get the same arguments, so extraction is also sent a "term".
  for (const char* command : {"pdf_extract_text", "pdf_find_text"}) {
    SCOPED_TRACE(command);
    const Reply again = call(command, {{"id", hostile}, {"term", "deep"}});
    // The added word "before" tells a remembered failure from a second run into the limit, whose
    // message would be the one checked above.
    EXPECT_EQ(again.rejection(),
              json({{"kind", "timeout"}, {"message", "text extraction timed out before"}}));
  }
  // The failure is remembered for the one document: another id is still searched under the same
  // short limit.
  const auto plain = put(test::makePdf(1, "plain"));
  EXPECT_EQ(call("pdf_find_text", {{"id", plain}, {"term", "plain1"}}).value.size(), 1u);
}

}  // namespace
}  // namespace pv

namespace pv {
namespace {

TEST_F(EngineCommandsTest, ImagesAndScansBecomeANewDocument) {
  // A 1 × 1 PNG with an alpha channel.
  gsize length = 0;
  // The decoder allocates the buffer and sets length to the decoded size. The buffer belongs to
  // the caller and must go back through g_free.
  guchar* png = g_base64_decode(
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==",
      &length);
  // Bytes copies the range, so the decoded buffer can be freed right after this.
  const auto image = put(Bytes(png, png + length));
  g_free(png);
  const Reply made = call("pdf_images_to_pdf",
                          {{"images", json::array({{{"id", image}, {"name", "dot.png"}, {"type", "image/png"}, {"rotation", 90}}})}});
  ASSERT_EQ(made.kind, Reply::Kind::Json) << made.message;
  // The reply carries only an id; the document itself is fetched from the fixture's store to count
  // its pages. One image gives one page.
  EXPECT_EQ(countPages(*blobs_.get(made.value["id"].get<std::uint64_t>())), 1);

  // The scan command takes the pixel size along with each image; 1 and 1 match the PNG stored
  // above.
  const Reply scanned = call("pdf_scan_to_pdf", {{"images", json::array({{{"id", image}, {"width", 1}, {"height", 1}, {"type", "image/png"}}})},
                                                 {"pageSize", "a4"}});
  ASSERT_EQ(scanned.kind, Reply::Kind::Json) << scanned.message;

  // These are the same PNG bytes under a JPEG type. The declared type decides how they are read,
  // so the call fails as a parse error instead of falling back to the real format.
  const Reply mislabelled = call("pdf_images_to_pdf", {{"images", json::array({{{"id", image}, {"name", "dot.jpg"}, {"type", "image/jpeg"}}})}});
  EXPECT_EQ(mislabelled.errorKind, "parse") << mislabelled.message;
  const Reply badSize = call("pdf_scan_to_pdf", {{"images", json::array()}, {"pageSize", "letter"}});
  EXPECT_EQ(badSize.errorKind, "invalid-argument") << badSize.message;
}

}  // namespace
}  // namespace pv

namespace pv {
namespace {

TEST_F(EngineCommandsTest, MetadataAndFormCommandsAnswerInThePagesShapes) {
  const auto id = put(test::makePdf(2));
  // The values are chosen to be changed on the way: " Plan " loses its outer spaces, "a, b" comes
  // back as "a b", and the empty author is not stored as an entry.
  const Reply written = call("pdf_write_metadata", {{"id", id}, {"title", " Plan "}, {"author", ""}, {"subject", ""}, {"keywords", "a, b"}});
  ASSERT_EQ(written.kind, Reply::Kind::Json) << written.message;
  // Reads the id from the reply, as the metadata was written to a new document and not to the one
  // stored first.
  const Reply read = call("pdf_read_metadata", {{"id", written.value["id"]}});
  ASSERT_EQ(read.kind, Reply::Kind::Json) << read.message;
  EXPECT_EQ(read.value["title"], "Plan");
  EXPECT_EQ(read.value["keywords"], "a b");
  EXPECT_FALSE(read.value.contains("author")) << "absent entries are left out";
  EXPECT_EQ(read.value["hasXmp"], false);

  // A document without a form gives an empty array, not null or an error.
  EXPECT_EQ(call("pdf_read_form_fields", {{"id", id}}).value, json::array());
  const Reply flattened = call("pdf_flatten_form", {{"id", id}});
  // With no fields to flatten no new document is made, so "result" is null where an id would
  // otherwise be expected.
  EXPECT_EQ(flattened.value, (json{{"fields", 0}, {"result", nullptr}}));
}

}  // namespace
}  // namespace pv

namespace pv {
namespace {

// The markup editor's and the redaction tool's calls, in the shapes the page sends.
TEST_F(EngineCommandsTest, MarkupAndRedactionAnswerWithNewDocumentsAndTheCheck) {
  const auto id = put(test::makePdf(2, "secret"));
  // One record of each of two kinds, on different pages. Page numbers count from 0, so the text
  // record with page 1 lands on the second page, where it is looked for below.
  const json records = json::array(
      {{{"id", "m0"}, {"kind", "text"}, {"page", 1}, {"nx", 0.1}, {"ny", 0.5}, {"text", "Signed"},
        {"size", 14}, {"color", "#000000"}, {"family", "helvetica"}},
       {{"kind", "highlight"}, {"page", 0}, {"color", "#ffd43b"}, {"size", 20},
        {"points", json::array({{{"nx", 0.1}, {"ny", 0.2}}, {{"nx", 0.6}, {"ny", 0.2}}})}}});
  const Reply marked = call("pdf_apply_markup", {{"id", id}, {"records", records}});
  ASSERT_EQ(marked.kind, Reply::Kind::Json) << marked.message;
  const auto markedId = marked.value["id"].get<std::uint64_t>();
  const Reply text = call("pdf_extract_text", {{"id", markedId}});
  // Finding the word through extraction shows that the markup was written as real text and not
  // just as drawn shapes.
  EXPECT_NE(text.value["pages"][1]["text"].get<std::string>().find("Signed"), std::string::npos);

  // Text that cannot be written in the markup font is refused as a bad argument, rather than saved
  // with characters missing.
  const Reply outside = call("pdf_apply_markup",
                             {{"id", id}, {"records", json::array({{{"kind", "text"}, {"page", 0},
                               {"nx", 0}, {"ny", 0}, {"text", "日本"}, {"size", 12}, {"color", "#000"}}})}});
  EXPECT_EQ(outside.errorKind, "invalid-argument") << outside.message;

  // The same box list serves the redaction and both checks, so the two verdicts below differ only
  // by the document they look at.
  const json boxes = json::array({{{"page", 0}, {"nx", 0.1}, {"ny", 0.1}, {"nw", 0.3}, {"nh", 0.1}}});
  // Works on the marked document, which shows that the result of one edit can be the input of the
  // next.
  const Reply redacted = call("pdf_redact_pages", {{"id", markedId}, {"boxes", boxes}});
  ASSERT_EQ(redacted.kind, Reply::Kind::Json) << redacted.message;
  const Reply passed = call("pdf_verify_redaction", {{"id", redacted.value["id"]}, {"boxes", boxes}});
  EXPECT_EQ(passed.value, (json{{"passed", true}, {"spans", 0}}));
  // The untouched original must fail with one span. This proves that the box really covers text;
  // otherwise the pass above could come from a box over empty paper.
  const Reply failed = call("pdf_verify_redaction", {{"id", id}, {"boxes", boxes}});
  EXPECT_EQ(failed.value, (json{{"passed", false}, {"spans", 1}}));
  // A box with a page but no position or size is refused, not filled in with defaults.
  const Reply badBox = call("pdf_redact_pages", {{"id", id}, {"boxes", json::array({{{"page", 0}}})}});
  EXPECT_EQ(badBox.errorKind, "invalid-argument") << badBox.message;
}

// The text editor's save: records in layout units, fonts as the edit layout describes them.
TEST_F(EngineCommandsTest, TextEditsAnswerWithANewDocumentWhoseTextReadsTheNewWords) {
  const auto id = put(test::makePdf(2, "secret"));
  // Keyed by the name that a record gives in its "font" field, here "F1".
  const json fonts = {{"F1", {{"substitute", "Georgia, serif"}, {"loadable", false}, {"bold", false},
                              {"italic", false}, {"css", "Georgia, serif"}}}};
  // The numbers fit together: maxWidth 68 is x1 minus x0, 140 - 72, and the line runs from top 60
  // to bottom 74.
  const json records = json::array({{{"page", 1}, {"x0", 72}, {"x1", 140}, {"maxWidth", 68},
                                     {"top", 60}, {"bottom", 74}, {"size", 12},
                                     {"color", "#000000"}, {"font", "F1"}, {"text", "Retyped"},
                                     {"bg", "#ffffff"}}});
  const Reply edited = call("pdf_apply_text_edits", {{"id", id}, {"records", records}, {"fonts", fonts}});
  ASSERT_EQ(edited.kind, Reply::Kind::Json) << edited.message;
  const Reply text = call("pdf_extract_text", {{"id", edited.value["id"]}});
  EXPECT_NE(text.value["pages"][1]["text"].get<std::string>().find("Retyped"), std::string::npos);
  // The record names page 1 only, so the first page must not have picked up the new words.
  EXPECT_EQ(text.value["pages"][0]["text"].get<std::string>().find("Retyped"), std::string::npos);

  // A copy with only the text changed, so that the refusal can come from nothing but the
  // characters.
  json unwritable = records;
  unwritable[0]["text"] = "日本";
  const Reply refused =
      call("pdf_apply_text_edits", {{"id", id}, {"records", unwritable}, {"fonts", fonts}});
  EXPECT_EQ(refused.errorKind, "invalid-argument") << refused.message;
}

TEST_F(EngineCommandsTest, RendererOpenAnswersPageSizesAsRunsOfConsecutivePages) {
  // Two pages of one size, one of another, then the first size again: three runs, in order.
  const auto id = put(test::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 300] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>",
  }));
  // With baseWidth 400 each page is scaled to that width: 200 × 100 points grow by 2 to 400 × 200
  // pixels, and 100 × 300 points by 4 to 400 × 1200.
  const Reply opened = call("renderer_open", {{"id", id}, {"baseWidth", 400}});
  ASSERT_EQ(opened.kind, Reply::Kind::Json) << opened.message;
  // The last page has the size of the first two but is not joined to them, because a run covers
  // neighbouring pages only; page order could not be rebuilt otherwise.
  EXPECT_EQ(opened.value["sizes"], json::parse(R"([
      {"pages": 2, "wPx": 400, "hPx": 200, "wPt": 200.0, "hPt": 100.0},
      {"pages": 1, "wPx": 400, "hPx": 1200, "wPt": 100.0, "hPt": 300.0},
      {"pages": 1, "wPx": 400, "hPx": 200, "wPt": 200.0, "hPt": 100.0}])"));
}

TEST_F(EngineCommandsTest, ReaderCommandsAnswerLinksOutlineLabelsAndPageTextInThePagesShapes) {
  const auto id = put(test::pdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R"
      " /PageLabels << /Nums [0 << /S /R /P (Part ) >>] >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [7 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
      "<< /Type /Outlines /First 6 0 R /Last 6 0 R /Count 1 >>",
      "<< /Title (Ending) /Parent 5 0 R /Dest [4 0 R /Fit] >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 100 100 200] /Dest [4 0 R /XYZ 0 50 0] >>",
  }));
  const Reply opened = call("renderer_open", {{"id", id}});
  ASSERT_EQ(opened.kind, Reply::Kind::Json) << opened.message;
  // The later renderer calls name the open document by this handle, no longer by the blob id.
  const auto handle = opened.value["handle"];

  const Reply links = call("renderer_links", {{"handle", handle}, {"page", 0}});
  ASSERT_EQ(links.kind, Reply::Kind::Json) << links.message;
  ASSERT_EQ(links.value.size(), 1u);
  // The link's destination is object 4, the second page, which is index 1. A link inside the
  // document has an empty "uri" rather than none.
  EXPECT_EQ(links.value[0]["targetPage"], 1);
  EXPECT_EQ(links.value[0]["uri"], "");
  // PDF measures y from the bottom and the reply from the top, as a share of the height: (200 -
  // 50) / 200 = 0.75.
  EXPECT_NEAR(links.value[0]["targetY"].get<double>(), 0.75, 1e-6);
  // The link is 100 points wide on a 200 point page, so its share is 0.5.
  EXPECT_NEAR(links.value[0]["rect"]["nw"].get<double>(), 0.5, 1e-6);

  const Reply navigation = call("renderer_navigation", {{"handle", handle}});
  ASSERT_EQ(navigation.kind, Reply::Kind::Json) << navigation.message;
  EXPECT_EQ(navigation.value["outline"],
            json::parse(R"([{"title":"Ending","depth":0,"page":1,"uri":"","open":false}])"));
  // The label entry has no /St, and PDF then starts the numbering at 1.
  EXPECT_EQ(navigation.value["pageLabels"],
            json::parse(R"([{"startPage":0,"style":"R","prefix":"Part ","firstNumber":1}])"));

  const Reply text = call("renderer_text", {{"handle", handle}, {"page", 1}, {"width", 400}});
  ASSERT_EQ(text.kind, Reply::Kind::Json) << text.message;
  EXPECT_EQ(text.value["width"], 400);
  // The page has no content stream; its text is an empty array, still with the width that was
  // asked for.
  EXPECT_EQ(text.value["spans"], json::array());

  call("renderer_destroy", {{"handle", handle}});
  // A handle that has been destroyed answers "cancelled", so a late call from the page is an
  // ordinary reply and not a crash.
  EXPECT_EQ(call("renderer_links", {{"handle", handle}, {"page", 0}}).errorKind, "cancelled");
}

}  // namespace
}  // namespace pv
