/*
 * Checks file storage through the web page, the API and signed download links, and ends with the
 * usage ping. Files go in through the page, which needs a session cookie and a form token; the API
 * then lists them and hands out links that work on the storage origin without a token. The
 * DriveTest cases share one server and its accounts, so uploads from one test are still there in
 * the next. Tests that need other server options or an untouched database start their own server.
 */
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "harness.h"
#include "store/store.h"

namespace pv::server::test {
namespace {

// A browser signed in on the /files page: its session cookie and the page's form token.
struct Browser {
  // Only the name=value pair, as a Cookie request header wants it.
  std::string cookie;
  std::string formToken;
  Headers headers() const { return {"Cookie: " + cookie}; }
};

// Every account used here must have this one password. The HttpOnly and SameSite checks run on
// each sign-in, before the attributes are cut off.
Browser signInOnFilesPage(const TestServer& server, const std::string& email) {
  HttpClient web = server.web();
  HttpResponse signedIn =
      web.postForm("/files/sign-in", {{"email", email}, {"password", "correct horse"}});
  EXPECT_EQ(signedIn.status, 303) << signedIn.body;
  std::string cookie = signedIn.header("set-cookie");
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Lax"), std::string::npos);
  // Keeps what stands before the first semicolon: "a=b; HttpOnly" becomes "a=b".
  Browser browser{cookie.substr(0, cookie.find(';')), ""};
  HttpResponse page = web.get("/files", browser.headers());
  std::smatch match;
  // The raw string needs its own delimiter because the pattern contains a closing bracket followed
  // by a quote, which would end a plain one early.
  static const std::regex token(R"re(name="form" value="([^"]+)")re");
  EXPECT_TRUE(std::regex_search(page.body, match, token)) << page.body;
  if (!match.empty()) browser.formToken = match[1];
  return browser;
}

// The form token is passed apart from the browser, so that a test can pair a good cookie with a
// wrong token.
HttpResponse upload(const TestServer& server, const Browser& browser, const std::string& name,
                    const std::string& bytes, const std::string& formToken) {
  return server.web().postMultipart(
      "/files/upload",
      {{"form", formToken, "", ""}, {"file", bytes, name, "application/pdf"}},
      browser.headers());
}

const std::string kPdf = "%PDF-1.4\n1 0 obj<</Type/Catalog>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";

class DriveTest : public SharedServerTest<DriveTest> {
 public:
  // A low limit lets a body of 100 KB count as oversize.
  static std::vector<std::string> serverArgs() { return {"--max-upload", "64K"}; }
  static std::vector<Account> accounts() {
    return {{"ada@example.com", "correct horse", ""}, {"bob@example.com", "correct horse", ""}};
  }
};

// The exact counts need Ada's drive to be empty at the start, and the other DriveTest cases upload
// for her too.
TEST_F(DriveTest, AUserSeesAndFetchesOnlyTheirOwnFiles) {
  Browser ada = signInOnFilesPage(server(), "ada@example.com");
  ASSERT_EQ(upload(server(), ada, "first.pdf", kPdf, ada.formToken).status, 303);
  // The extra byte gives this file a size of its own, so the list shows which upload is which.
  ASSERT_EQ(upload(server(), ada, "../../etc/Report.PDF", kPdf + "2", ada.formToken).status, 303);

  HttpClient adaApi = apiAs("ada@example.com");
  HttpClient bobApi = apiAs("bob@example.com");
  auto files = adaApi.get("/storage/recent").json()["files"];
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0]["name"], "Report.PDF");  // newest first, without the folders
  EXPECT_EQ(files[0]["size"], kPdf.size() + 1);
  EXPECT_EQ(files[0]["mimeType"], "application/pdf");
  EXPECT_TRUE(std::regex_match(files[0]["updatedAt"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
  EXPECT_EQ(files[1]["name"], "first.pdf");
  EXPECT_EQ(bobApi.get("/storage/recent").json()["files"].size(), 0u);

  std::string id = files[1]["id"];
  HttpResponse bobsLink = bobApi.get("/storage/files/" + id + "/download-url");
  // The answer is 404 and not 403, which would confirm to Bob that the id exists.
  EXPECT_EQ(bobsLink.status, 404);
  EXPECT_EQ(bobsLink.message(), "There is no such file in your Drive.");

  HttpResponse link = adaApi.get("/storage/files/" + id + "/download-url");
  ASSERT_EQ(link.status, 200) << link.body;
  std::string url = link.json()["url"];
  // With start position 0, rfind can match only at the very beginning, which makes this a prefix
  // test.
  EXPECT_EQ(url.rfind(server().storageOrigin() + "/files/" + id + "?", 0), 0u) << url;
  HttpClient anyone(server().storageOrigin());  // no token, as the app fetches it
  HttpResponse download = anyone.get(url);
  EXPECT_EQ(download.status, 200);
  EXPECT_EQ(download.body, kPdf);
  EXPECT_EQ(download.header("content-type"), "application/pdf");

  // Bob cannot delete Ada's file from his own page.
  Browser bob = signInOnFilesPage(server(), "bob@example.com");
  // Bob sends his own valid form token, so only the ownership of the file can stop him. The count
  // that follows shows the outcome.
  server().web().postForm("/files/delete", {{"form", bob.formToken}, {"id", id}}, bob.headers());
  EXPECT_EQ(adaApi.get("/storage/recent").json()["files"].size(), 2u);
  HttpResponse deleted = server().web().postForm("/files/delete",
                                                 {{"form", ada.formToken}, {"id", id}},
                                                 ada.headers());
  EXPECT_EQ(deleted.status, 303);
  EXPECT_EQ(adaApi.get("/storage/recent").json()["files"].size(), 1u);
  // The signature still fits, but the file is gone, hence 404 and not the 403 of a bad link.
  EXPECT_EQ(anyone.get(url).status, 404);
}

TEST_F(DriveTest, ADownloadLinkWorksOnlyAsSigned) {
  Browser ada = signInOnFilesPage(server(), "ada@example.com");
  ASSERT_EQ(upload(server(), ada, "a.pdf", kPdf, ada.formToken).status, 303);
  ASSERT_EQ(upload(server(), ada, "b.pdf", kPdf, ada.formToken).status, 303);
  HttpClient api = apiAs("ada@example.com");
  auto files = api.get("/storage/recent").json()["files"];
  std::string id = files[0]["id"], otherId = files[1]["id"];
  std::string url = api.get("/storage/files/" + id + "/download-url").json()["url"];
  // Skips the 10 characters of "signature=" and takes the rest, which needs the signature to be
  // the last parameter.
  std::string signature = url.substr(url.find("signature=") + 10);
  // Needs expires to be the first parameter, since it reads up to the first ampersand. With
  // "expires=1700" at position 50 and the ampersand at 62, it takes 62 - 50 - 8 = 4 characters.
  std::string expires = url.substr(url.find("expires=") + 8, url.find('&') - url.find("expires=") - 8);

  auto withSignature = [&](std::string s) {
    return url.substr(0, url.find("signature=") + 10) + s;
  };
  std::string flipped = signature;
  // Choosing B when the character is already A makes sure that the signature really changes, while
  // its length stays the same.
  flipped[5] = flipped[5] == 'A' ? 'B' : 'A';
  // Each link differs from the good one in a single part. The other file is Ada's as well, so
  // ownership cannot explain that refusal.
  const std::pair<const char*, std::string> tampered[] = {
      {"changed signature", withSignature(flipped)},
      {"no signature", url.substr(0, url.find("&signature="))},
      {"other file", std::regex_replace(url, std::regex(id), otherId)},
      {"later expiry", std::regex_replace(url, std::regex("expires=" + expires),
                                          "expires=" + std::to_string(std::stoll(expires) + 600))},
  };
  HttpClient anyone(server().storageOrigin());
  for (const auto& [name, link] : tampered) {
    HttpResponse answer = anyone.get(link);
    EXPECT_EQ(answer.status, 403) << name;
    EXPECT_EQ(answer.message(),
              "This download link has expired or is not valid. Open the file again.")
        << name;
  }
  // The unchanged link still works, so the refusals above come from the changes.
  EXPECT_EQ(anyone.get(url).status, 200);
}

// The lifetime of links is set when a server starts, so this test cannot use the shared one.
TEST(DownloadLink, ExpiresAfterItsTime) {
  TestServer server({"--download-link-seconds", "1"});
  server.addUser("ada@example.com", "correct horse");
  Browser ada = signInOnFilesPage(server, "ada@example.com");
  ASSERT_EQ(upload(server, ada, "a.pdf", kPdf, ada.formToken).status, 303);
  HttpClient api = server.api();
  api.setBearer(server.signIn("ada@example.com", "correct horse"));
  std::string id = api.get("/storage/recent").json()["files"][0]["id"];
  std::string url = api.get("/storage/files/" + id + "/download-url").json()["url"];
  // This server's links live a second; waiting out the clock is the condition itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  HttpResponse expired = HttpClient(server.storageOrigin()).get(url);
  EXPECT_EQ(expired.status, 403);
  EXPECT_EQ(expired.message(),
            "This download link has expired or is not valid. Open the file again.");
}

TEST_F(DriveTest, TheFilesPageRefusesForgedFormsAndOversizeUploads) {
  Browser ada = signInOnFilesPage(server(), "ada@example.com");
  HttpClient api = apiAs("ada@example.com");
  // Earlier tests may have left files, so the end compares with this count and not with zero.
  std::size_t before = api.get("/storage/recent").json()["files"].size();

  HttpResponse forged = upload(server(), ada, "forged.pdf", kPdf, "not-the-token");
  EXPECT_EQ(forged.status, 403);
  HttpResponse noCookie = server().web().postMultipart(
      "/files/upload", {{"form", ada.formToken, "", ""}, {"file", kPdf, "x.pdf", ""}});
  // A successful upload also answers 303, so the status alone does not show that nothing was
  // stored; the final count does.
  EXPECT_EQ(noCookie.status, 303);
  EXPECT_EQ(noCookie.header("location"), "/files");

  HttpResponse tooLarge =
      upload(server(), ada, "big.pdf", std::string(100 * 1024, 'x'), ada.formToken);
  EXPECT_EQ(tooLarge.status, 413);
  const std::string sentence = "The file is too large. This server takes files up to 64 KB.";
  EXPECT_NE(tooLarge.body.find(sentence), std::string::npos) << tooLarge.body;
  HttpResponse tooLargeForApi =
      server().api().post("/auth/desktop/login", {{"email", std::string(100 * 1024, 'x')}});
  EXPECT_EQ(tooLargeForApi.status, 413);
  EXPECT_EQ(tooLargeForApi.message(), sentence);
  EXPECT_EQ(api.get("/storage/recent").json()["files"].size(), before);
}

TEST(UsagePing, KeepsOneRowPerInstallPerDayAndRefusesBadBodies) {
  TestServer server;
  HttpClient client = server.api();
  const nlohmann::json good = {{"app", "pdf"},
                               {"appVersion", "1.2.8"},
                               {"arch", "x86_64"},
                               {"installId", "0f8fad5b-d9cb-469f-a165-70867728950e"},
                               {"os", "linux"},
                               {"osVersion", ""}};
  // Copies the good body and alters one field: null removes it, and other values replace it.
  auto changed = [&](const char* field, nlohmann::json value) {
    nlohmann::json body = good;
    if (value.is_null()) {
      body.erase(field);
    } else {
      body[field] = value;
    }
    return body;
  };
  struct Case {
    const char* name;
    nlohmann::json body;
    long status;
  };
  // The order matters: the second ping must follow the first to update its row. One bad id is a
  // digit short, while the next has the full length but ends in a quote, so length and characters
  // are tested apart. An empty osVersion is accepted, an empty os is not.
  const Case cases[] = {
      {"the app's ping", good, 204},
      {"the same install again", changed("appVersion", "1.2.9"), 204},
      {"another install", changed("installId", "7c9e6679-7425-40de-944b-e07fc1f90ae7"), 204},
      {"install id missing", changed("installId", nullptr), 400},
      {"install id not a UUID", changed("installId", "0f8fad5b-d9cb-469f-a165-70867728950"), 400},
      {"install id with a quote", changed("installId", "0f8fad5b-d9cb-469f-a165-70867728950'"), 400},
      {"version a number", changed("appVersion", 128), 400},
      {"os empty", changed("os", ""), 400},
      {"os version too long", changed("osVersion", std::string(65, '1')), 400},
      {"an array", nlohmann::json::array(), 400},
  };
  for (const Case& c : cases) {
    HttpResponse answer = client.post("/public/telemetry/ping", c.body);
    EXPECT_EQ(answer.status, c.status) << c.name;
    if (c.status == 204) {
      EXPECT_EQ(answer.body, "") << c.name;
    } else {
      EXPECT_FALSE(answer.message().empty()) << c.name;
    }
  }
  // The ping's answer has no body, so the test reads the server's database file to see what was
  // kept.
  auto store = openSqliteStore((server.dataDir() / "pvserver.db").string());
  auto rows = store->query("SELECT install_id, app_version FROM usage_pings ORDER BY install_id");
  // Three accepted pings leave two rows. The id starting with 0 sorts before the one starting with
  // 7, so the first row is the repeated install, and its version must be the later one.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].text(1), "1.2.9");
}

}  // namespace
}  // namespace pv::server::test
