/*
 * Loads one server with many threads at once and then compares what the clients counted with what
 * the database holds. A user signs in through the web page and uploads a file, an API client
 * obtains its download URL, and the threads then mix sign-ins, downloads and pings. The counts are
 * read straight from the server's SQLite file after all threads have joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "harness.h"
#include "store/store.h"

namespace pv::server::test {
namespace {

// 200 requests at once, sign-ins, downloads and pings mixed: every one answers as alone, and
// every row they write is there afterwards.
TEST(Soak, TwoHundredConcurrentRequestsLoseNothing) {
  TestServer server;
  server.addUser("ada@example.com", "correct horse");
  // A file to download, stored through the page as a browser would.
  HttpClient web = server.web();
  HttpResponse signedIn = web.postForm(
      "/files/sign-in", {{"email", "ada@example.com"}, {"password", "correct horse"}});
  std::string cookie = signedIn.header("set-cookie");
  // Keeps the name=value pair and drops the attributes: "sid=abc; Path=/" becomes "sid=abc".
  cookie = cookie.substr(0, cookie.find(';'));
  std::string page = web.get("/files", {"Cookie: " + cookie}).body;
  // 19 is the length of the searched text, so the position lands on the first character of the
  // token, which runs to the next quote.
  auto at = page.find("name=\"form\" value=\"") + 19;
  std::string formToken = page.substr(at, page.find('"', at) - at);
  const std::string bytes(200 * 1024, 'p');
  ASSERT_EQ(web.postMultipart("/files/upload",
                              {{"form", formToken, "", ""},
                               {"file", bytes, "manual.pdf", "application/pdf"}},
                              {"Cookie: " + cookie})
                .status,
            303);
  HttpClient api = server.api();
  // This sign-in makes one desktop session, the 1 in the sum at the end.
  api.setBearer(server.signIn("ada@example.com", "correct horse"));
  std::string id = api.get("/storage/recent").json()["files"][0]["id"];
  std::string url = api.get("/storage/files/" + id + "/download-url").json()["url"];

  constexpr int kRequests = 200;
  std::atomic<int> failures{0}, signIns{0}, pings{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kRequests; ++i) {
    // The index is captured by value since it changes while threads run. The rest is by reference,
    // which holds because the threads are joined before those locals go.
    threads.emplace_back([&, i] {
      // For 0 to 199 this gives 67 sign-ins, 67 downloads and 66 pings.
      switch (i % 3) {
        case 0: {
          // Each thread makes its own client, since a libcurl handle must not be used by two
          // threads at once.
          HttpResponse answer = server.api().post(
              "/auth/desktop/login", {{"email", "ada@example.com"}, {"password", "correct horse"}});
          if (answer.status == 200 && answer.json()["token"].is_string()) {
            ++signIns;
          } else {
            ++failures;
          }
          break;
        }
        case 1: {
          HttpResponse answer = HttpClient(server.storageOrigin()).get(url);
          // Comparing all 200 KiB catches a cut or mixed-up body that a status of 200 would hide.
          if (answer.status != 200 || answer.body != bytes) ++failures;
          break;
        }
        default: {
          // 36 characters and the closing zero. The index is padded to twelve digits, so 5 ends in
          // 000000000005 and no two pings share an id.
          char installId[37];
          std::snprintf(installId, sizeof installId, "00000000-0000-4000-8000-%012d", i);
          HttpResponse answer = server.api().post("/public/telemetry/ping",
                                                  {{"app", "pdf"},
                                                   {"appVersion", "1.2.8"},
                                                   {"arch", "x86_64"},
                                                   {"installId", installId},
                                                   {"os", "linux"},
                                                   {"osVersion", ""}});
          if (answer.status == 204) {
            ++pings;
          } else {
            ++failures;
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);

  // A second connection to the database, opened while the server is still running.
  auto store = openSqliteStore((server.dataDir() / "pvserver.db").string());
  // The desktop sessions: the one made before, and one per sign-in of the soak.
  EXPECT_EQ(store->query("SELECT COUNT(*) FROM sessions WHERE kind = 'desktop'")[0].integer(0),
            1 + signIns);
  // Compared with the pings answered 204, so an acknowledged ping whose row was lost shows up
  // here.
  EXPECT_EQ(store->query("SELECT COUNT(*) FROM usage_pings")[0].integer(0), pings);
}

}  // namespace
}  // namespace pv::server::test
