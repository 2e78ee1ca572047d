// Conversions through the real pvserver: the sync ones answer files, queued jobs run on the
// workers with LibreOffice, OCRmyPDF and the engine. LibreOffice and OCR runs are slow.
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "pv/convert/converters.h"
#include "pv/convert/office.h"
#include "pv/text.h"
#include "test_pdfs.h"

namespace pv::server::test {
namespace {

using namespace std::chrono_literals;
namespace pdfs = pv::convert::test;

// Limits for the LibreOffice runs that the tests start themselves. The size_t operand matters: 4
// << 30 is 4,294,967,296, which does not fit in an int.
const convert::ProcessLimits kLimits{std::chrono::minutes(10), std::size_t{4} << 30, 64 * 1024};

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string pdfText(const std::string& pdf) { return extractText(bytes(pdf)).fullText; }

// QPDF throws when the password does not open the file, so a true result also proves that the
// password is right. A null password stands for none at all.
bool encrypted(const std::string& pdf, const char* password) {
  QPDF doc;
  doc.setSuppressWarnings(true);
  doc.processMemoryFile("result", pdf.data(), pdf.size(), password);
  return doc.isEncrypted();
}

FormField pdfPart(const std::string& content, const std::string& name = "doc.pdf") {
  return {"file", content, name, "application/pdf"};
}

// Fills the same four members as pdfPart, with the file name and content type left empty.
FormField textPart(const std::string& name, const std::string& value) {
  return {name, value, "", ""};
}

// Two accounts let a test look at one user's jobs and repeated requests through the eyes of the
// other.
class ConvertTest : public SharedServerTest<ConvertTest> {
 public:
  // Fewer workers than the seven jobs that one test below posts before it waits for any of them.
  static std::vector<std::string> serverArgs() { return {"--workers", "2"}; }
  static std::vector<Account> accounts() {
    return {{"ada@example.com", "correct horse", "Ada"},
            {"bob@example.com", "battery staple", "Bob"}};
  }

 protected:
  static const std::string& adaToken() { return token("ada@example.com"); }
  static const std::string& bobToken() { return token("bob@example.com"); }

  // Each call makes a separate client with its own token, so two users can act side by side in one
  // test.
  static HttpClient as(const std::string& token, const TestServer& on = server()) {
    HttpClient client = on.api();
    client.setBearer(token);
    return client;
  }

  // Uses EXPECT_EQ because ASSERT_EQ works only in functions that return void. The test therefore
  // goes on after a refusal, with an empty id if the answer object holds none.
  static std::string startJob(HttpClient& client, const std::string& job, const std::string& pdf) {
    const auto started = client.postMultipart("/convert/jobs/" + job, {pdfPart(pdf)});
    EXPECT_EQ(started.status, 200) << job << ": " << started.body;
    return started.json().value("jobId", "");
  }

  // Polls as the client does until the job ends; answers the last status answer and every
  // status seen on the way.
  static nlohmann::json waitForJob(HttpClient& client, const std::string& id,
                                   std::vector<std::string>* seen = nullptr) {
    // The steady clock keeps the limit right even if the system time is changed during a long
    // conversion.
    const auto deadline = std::chrono::steady_clock::now() + 15min;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto answer = client.get("/convert/jobs/" + id);
      // A refused status request ends the wait at once. The caller gets the error body, whose lack
      // of a finished status then fails its check.
      if (answer.status != 200) return answer.json();
      const auto json = answer.json();
      const std::string status = json.value("status", "");
      // Repeated answers are stored once: queued, queued, started, finished becomes queued,
      // started, finished.
      if (seen && (seen->empty() || seen->back() != status)) seen->push_back(status);
      if (status == "finished" || status == "failed") return json;
      std::this_thread::sleep_for(200ms);
    }
    // ADD_FAILURE records the failure but does not leave the function, so a value still has to be
    // returned.
    ADD_FAILURE() << "job " << id << " did not end";
    return {};
  }
};

// The protected file made in the first step is the input of every unlock case, so the test stops
// early if protecting fails.
TEST_F(ConvertTest, ProtectThenUnlockRoundTrip) {
  HttpClient client = as(adaToken());
  const std::string pdf = text(pdfs::textPdf({{{.text = "Private letter"}}}));
  const auto locked = client.postMultipart("/convert/protect", {pdfPart(pdf), textPart("password", "s3cret")});
  ASSERT_EQ(locked.status, 200) << locked.body;
  EXPECT_EQ(locked.header("content-type"), "application/pdf");
  EXPECT_TRUE(encrypted(locked.body, "s3cret"));

  struct Case {
    const char* name;
    std::string password;
    long status;
    std::string message;
  };
  // An empty password and a wrong one share status 422 but need different sentences: the first
  // asks for a password, the second says that the one given is wrong.
  const Case cases[] = {
      {"wrong password", "guess", 422, "The password is incorrect."},
      {"no password", "", 422, "This PDF is protected by a password. Enter it to continue."},
      {"right password", "s3cret", 200, ""},
  };
  for (const auto& c : cases) {
    const auto answer =
        client.postMultipart("/convert/unlock", {pdfPart(locked.body), textPart("password", c.password)});
    EXPECT_EQ(answer.status, c.status) << c.name;
    EXPECT_EQ(answer.message(), c.message) << c.name;
    if (c.status == 200) {
      // The unlocked file must open without a password and carry no encryption at all, not merely
      // accept the old password.
      EXPECT_FALSE(encrypted(answer.body, nullptr)) << c.name;
      EXPECT_NE(pdfText(answer.body).find("Private letter"), std::string::npos);
    }
  }
}

TEST_F(ConvertTest, EditLayoutListsTheWordsOfEachPage) {
  HttpClient client = as(adaToken());
  const auto answer = client.postMultipart(
      "/convert/edit-layout",
      {pdfPart(text(pdfs::textPdf({{{.x = 72, .y = 100, .size = 20, .text = "Retype me"}}})))});
  ASSERT_EQ(answer.status, 200) << answer.body;
  const auto layout = answer.json();
  // The sizes are asserted before the elements are read, because indexing a missing element of a
  // const JSON array is undefined behaviour.
  ASSERT_EQ(layout["pages"].size(), 1u);
  const auto& words = layout["pages"][0]["words"];
  ASSERT_EQ(words.size(), 2u) << words.dump();
  EXPECT_EQ(words[0]["text"], "Retype");
  EXPECT_EQ(words[1]["text"], "me");
  // The expected numbers are the x and size given to textPdf above; the tolerances allow for small
  // rounding differences.
  EXPECT_NEAR(words[0]["x0"].get<double>(), 72, 0.5);
  EXPECT_NEAR(words[0]["size"].get<double>(), 20, 0.01);
  // A word names its font by a key into the layout's fonts object, so a name without an entry
  // there would leave the word without its font data.
  EXPECT_TRUE(layout["fonts"].contains(words[0]["font"].get<std::string>()));
}

TEST_F(ConvertTest, SyncConversionsRefuseWhatTheyCannotUse) {
  HttpClient client = as(adaToken());
  const std::string pdf = text(pdfs::textPdf({{{.text = "x"}}}));
  struct Case {
    const char* name;
    std::string path;
    std::vector<FormField> fields;
    long status;
    std::string message;
  };
  // Status 400 is for what the form itself shows, such as an empty password or a wrong file
  // extension; 422 is for content that cannot be used. The .exe case sends a good PDF, so its name
  // must be the reason for the refusal. The .xls case begins with the ZIP signature, so a look at
  // the first bytes alone is not enough to accept it.
  const Case cases[] = {
      {"protect without password", "/convert/protect", {pdfPart(pdf), textPart("password", "")}, 400,
       "Enter a password to protect the PDF."},
      {"protect a damaged file", "/convert/protect",
       {pdfPart(text(pdfs::damagedPdf())), textPart("password", "pw")}, 422,
       "This file is damaged or is not a PDF."},
      {"edit layout of a damaged file", "/convert/edit-layout", {pdfPart(text(pdfs::damagedPdf()))},
       422, "This file is damaged or is not a PDF."},
      {"office file of another type", "/convert/office-to-pdf", {pdfPart(pdf, "report.exe")}, 400,
       "Choose a Word, Excel or PowerPoint file to convert."},
      {"office file that is not one", "/convert/office-to-pdf",
       {{"file", "not a document at all", "report.docx", "application/octet-stream"}}, 422,
       "We could not convert this file. Check that it opens in an office program, then try "
       "again."},
      {"old office file that is not one", "/convert/office-to-pdf",
       {{"file", "PK\x03\x04 posing as a sheet", "sheet.xls", "application/octet-stream"}}, 422,
       "We could not convert this file. Check that it opens in an office program, then try "
       "again."},
  };
  for (const auto& c : cases) {
    const auto answer = client.postMultipart(c.path, c.fields);
    EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body;
    EXPECT_EQ(answer.message(), c.message) << c.name;
  }
  // Without a token both the direct conversions and the queued jobs must refuse, although the PDF
  // and the fields are good.
  HttpClient nobody = server().api();
  EXPECT_EQ(nobody.postMultipart("/convert/protect", {pdfPart(pdf), textPart("password", "x")}).status, 401);
  EXPECT_EQ(nobody.postMultipart("/convert/jobs/pdf-to-text", {pdfPart(pdf)}).status, 401);
}

TEST_F(ConvertTest, OfficeToPdfKeepsTheWordsAndConvertsOncePerIdempotencyKey) {
  // Builds a real Word file from plain text with LibreOffice, so the words to look for later are
  // known exactly.
  const auto docx = convert::convertWithLibreOffice(
      bytes("Quarterly harvest report\nPears and quinces\n"), "txt", "docx:MS Word 2007 XML",
      "docx", std::nullopt, kLimits, {});
  const FormField file{"file", text(docx), "report.docx",
                       "application/vnd.openxmlformats-officedocument.wordprocessingml.document"};
  HttpClient client = as(adaToken());
  // Counts the conversions by their log entries. Each search starts one character after the last
  // match, which moves it on to the next entry. It is called before and after the requests.
  const auto runsBefore = [&] {
    const std::string log = server().log();
    std::size_t count = 0;
    for (auto at = log.find("office-to-pdf conversion ran"); at != std::string::npos;
         at = log.find("office-to-pdf conversion ran", at + 1)) {
      ++count;
    }
    return count;
  };
  // The server is shared, so its log may already hold runs from other tests and only the growth
  // counts. If it holds 3 now, Ada's two requests must bring it to 4 and Bob's to 5.
  const auto before = runsBefore();
  const auto first = client.postMultipart("/convert/office-to-pdf", {file},
                                          {"Idempotency-Key: 7c9e6679-7425-40de-944b-e07fc1f90ae7"});
  ASSERT_EQ(first.status, 200) << first.body;
  const auto words = pdfText(first.body);
  EXPECT_NE(words.find("Quarterly harvest report"), std::string::npos) << words;
  EXPECT_NE(words.find("Pears and quinces"), std::string::npos) << words;
  const auto again = client.postMultipart("/convert/office-to-pdf", {file},
                                          {"Idempotency-Key: 7c9e6679-7425-40de-944b-e07fc1f90ae7"});
  ASSERT_EQ(again.status, 200);
  // The repeat must return the very bytes of the first answer; the log count below then shows that
  // they did not come from a second run.
  EXPECT_EQ(again.body, first.body);
  EXPECT_EQ(runsBefore() - before, 1u) << "the repeated key converted again";
  // The same key from someone else is their own request.
  HttpClient other = as(bobToken());
  EXPECT_EQ(other.postMultipart("/convert/office-to-pdf", {file},
                                {"Idempotency-Key: 7c9e6679-7425-40de-944b-e07fc1f90ae7"})
                .status,
            200);
  EXPECT_EQ(runsBefore() - before, 2u);
}

// How a finished job's result is checked, per job.
void checkResult(const std::string& job, const std::string& result) {
  // The form feed stands between pages, not after the last one, and each page's text ends with a
  // newline.
  if (job == "pdf-to-text") {
    EXPECT_EQ(result, "Lighthouse keeper\n\fSecond page\n");
  } else if (job == "pdf-to-png" || job == "pdf-to-jpg") {
    const std::string ext = job == "pdf-to-png" ? "png" : "jpg";
    // The result is a ZIP with one image for each page, numbered from 1 and padded to four digits,
    // so that sorting by name keeps the page order.
    EXPECT_EQ(pdfs::zipEntryNames(bytes(result)),
              (std::vector<std::string>{"page-0001." + ext, "page-0002." + ext}));
  } else if (job == "pdf-to-word" || job == "pdf-to-powerpoint") {
    // Converting the result back to PDF proves two things at once: the office program can open it,
    // and the words are still there as text.
    const auto pdf = convert::officeToPdf(bytes(result), job == "pdf-to-word" ? "docx" : "pptx",
                                          convert::ConverterSettings{});
    const auto words = extractText(pdf).fullText;
    EXPECT_NE(words.find("Lighthouse keeper"), std::string::npos) << job << ": " << words;
    EXPECT_NE(words.find("Second page"), std::string::npos) << job << ": " << words;
  } else if (job == "pdf-to-excel") {
    // CSV shows the cell structure, which a search for words would miss: two rows of two columns,
    // with 1250 in a cell of its own.
    const auto csv = convert::convertWithLibreOffice(bytes(result), "xlsx", "csv", "csv",
                                                     std::nullopt, kLimits, {});
    EXPECT_EQ(text(csv), "Region,Units\nNorth,1250\n");
  } else if (job == "ocr-pdf") {
    EXPECT_NE(pdfText(result).find("Searchable harbour"), std::string::npos) << pdfText(result);
  } else {
    // A job added to the list without a check here fails instead of passing unchecked.
    ADD_FAILURE() << "no check for " << job;
  }
}

TEST_F(ConvertTest, EveryQueuedJobFinishesWithAResultThatOpens) {
  const std::string twoPages =
      text(pdfs::textPdf({{{.text = "Lighthouse keeper"}}, {{.text = "Second page"}}}));
  // Two x positions and two y positions lay the four words out as a table of two columns and two
  // rows, which checkResult expects back as CSV.
  const std::string table = text(pdfs::textPdf({{{.x = 72, .y = 100, .text = "Region"},
                                                 {.x = 300, .y = 100, .text = "Units"},
                                                 {.x = 72, .y = 120, .text = "North"},
                                                 {.x = 300, .y = 120, .text = "1250"}}}));
  const std::string scan = text(pdfs::scannedPdf(
      pdfs::textPdf({{{.x = 72, .y = 100, .size = 28, .text = "Searchable harbour"}}}), 200));
  // Makes sure that the words are not readable beforehand. Otherwise the ocr-pdf check could pass
  // without any recognition.
  ASSERT_EQ(pdfText(scan).find("harbour"), std::string::npos) << "the scan has no text yet";
  const std::vector<std::pair<std::string, std::string>> jobs = {
      {"pdf-to-text", twoPages}, {"pdf-to-png", twoPages},        {"pdf-to-jpg", twoPages},
      {"pdf-to-word", twoPages}, {"pdf-to-powerpoint", twoPages}, {"pdf-to-excel", table},
      {"ocr-pdf", scan}};
  HttpClient client = as(adaToken());
  std::vector<std::string> ids;
  // Posts all the jobs before waiting for the first, so that they compete for the workers instead
  // of running one by one.
  for (const auto& [job, pdf] : jobs) ids.push_back(startJob(client, job, pdf));
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const auto& job = jobs[i].first;
    std::vector<std::string> seen;
    const auto last = waitForJob(client, ids[i], &seen);
    EXPECT_EQ(last.value("status", ""), "finished") << job << ": " << last.dump();
    // Only the set of allowed names is checked, not the full sequence, because a short state can
    // pass unseen between two polls.
    for (const auto& status : seen) {
      EXPECT_TRUE(status == "queued" || status == "started" || status == "finished")
          << job << " answered " << status;
    }
    // The tool in the query is the same job name that started the conversion.
    const auto result = client.get("/convert/jobs/" + ids[i] + "/result?tool=" + job);
    ASSERT_EQ(result.status, 200) << job << ": " << result.body;
    checkResult(job, result.body);
  }
}

TEST_F(ConvertTest, ADamagedPdfFailsWithASentence) {
  HttpClient client = as(adaToken());
  for (const std::string job : {"pdf-to-text", "pdf-to-word", "ocr-pdf"}) {
    // The upload itself is accepted, as startJob expects status 200; the damage comes to light
    // only when the job runs.
    const auto id = startJob(client, job, text(pdfs::damagedPdf()));
    const auto last = waitForJob(client, id);
    EXPECT_EQ(last.value("status", ""), "failed") << job;
    EXPECT_EQ(last.value("error", ""), "This file is damaged or is not a PDF.") << job;
    // A failed job still exists for its owner, so asking for its result is a conflict (409) and
    // not an unknown job (404).
    EXPECT_EQ(client.get("/convert/jobs/" + id + "/result?tool=" + job).status, 409) << job;
  }
}

TEST_F(ConvertTest, JobsAreTheirOwnersOnly) {
  HttpClient ada = as(adaToken());
  const auto id = startJob(ada, "pdf-to-text", text(pdfs::textPdf({{{.text = "mine"}}})));
  // The job is finished before Bob asks, so his 404 on the result cannot come from a conversion
  // that is still running.
  EXPECT_EQ(waitForJob(ada, id).value("status", ""), "finished");
  HttpClient bob = as(bobToken());
  struct Case {
    const char* name;
    std::string path;
  };
  // Ada's job, an unknown id and a malformed id must all look alike to Bob, so that he cannot
  // learn which ids exist.
  for (const auto& c : {Case{"status", "/convert/jobs/" + id},
                        Case{"result", "/convert/jobs/" + id + "/result?tool=pdf-to-text"},
                        Case{"unknown id", "/convert/jobs/0123456789abcdef0123456789abcdef"},
                        Case{"malformed id", "/convert/jobs/NOT-A-JOB-ID"}}) {
    const auto answer = bob.get(c.path);
    EXPECT_EQ(answer.status, 404) << c.name;
    EXPECT_EQ(answer.message(), "This conversion does not exist or has expired.") << c.name;
  }
  // The encoded slashes keep the whole text in one path segment. Decoded, it would climb two
  // folders up to the name of the server's database.
  EXPECT_EQ(bob.get("/convert/jobs/..%2F..%2Fpvserver.db").status, 404);
  // Bob's attempts must leave the result in place for its owner.
  EXPECT_EQ(ada.get("/convert/jobs/" + id + "/result?tool=pdf-to-text").body, "mine\n");
  EXPECT_EQ(ada.postMultipart("/convert/jobs/pdf-to-exe", {pdfPart("x")}).status, 404);
}

// Has a server of its own, because restarting the shared one would disturb the other tests.
TEST(ConvertRestart, AJobRunningWhenTheServerStopsFinishesAfterItStartsAgain) {
  TestServer server({"--workers", "1"});
  server.addUser("ada@example.com", "correct horse");
  HttpClient client = server.api();
  client.setBearer(server.signIn("ada@example.com", "correct horse"));
  // Long enough that LibreOffice is still importing it when the server stops, however idle the
  // machine: a one-page file could finish first and leave nothing to interrupt.
  std::vector<std::vector<pdfs::Placed>> pages(150);
  for (auto& page : pages) {
    for (int line = 0; line < 40; ++line) {
      // 150 pages of 40 lines make 6,000 lines; y runs from 72 to 72 + 16 * 39 = 696.
      page.push_back({.y = 72.0 + 16 * line, .text = "Survives a restart, line " + std::to_string(line)});
    }
  }
  const std::string pdf = text(pdfs::textPdf(pages));
  const auto started = client.postMultipart("/convert/jobs/pdf-to-word", {pdfPart(pdf)});
  ASSERT_EQ(started.status, 200);
  const std::string id = started.json()["jobId"];
  // Wait until LibreOffice is at work on it, then stop the server under it.
  const auto deadline = std::chrono::steady_clock::now() + 5min;
  // If the job never starts, the loop gives up after five minutes and the search of the log at the
  // end reports it.
  while (client.get("/convert/jobs/" + id).json().value("status", "") != "started" &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  // The account is not added again afterwards, so both it and the job must outlast the restart.
  server.restart();
  HttpClient after = server.api();
  after.setBearer(server.signIn("ada@example.com", "correct horse"));
  const auto deadlineAfter = std::chrono::steady_clock::now() + 15min;
  nlohmann::json last;
  while (std::chrono::steady_clock::now() < deadlineAfter) {
    last = after.get("/convert/jobs/" + id).json();
    if (last.value("status", "") == "finished" || last.value("status", "") == "failed") break;
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_EQ(last.value("status", ""), "finished") << last.dump();
  // A finished status alone would also fit a job that ended before the stop. The log entry proves
  // that this one was cut off and then completed.
  EXPECT_NE(server.log().find("job " + id + " interrupted"), std::string::npos)
      << "the job was not running when the server stopped";
  EXPECT_EQ(after.get("/convert/jobs/" + id + "/result?tool=pdf-to-word").status, 200);
}

}  // namespace
}  // namespace pv::server::test
