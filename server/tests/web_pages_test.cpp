/*
 * Drives the public web pages over HTTP and checks status, text and headers. Each test starts its
 * own TestServer, so accounts and log lines don't carry over between tests. Changes made through a
 * form are then confirmed by signing in or calling the API.
 */
#include <gtest/gtest.h>

#include <regex>

#include "harness.h"

namespace pv::server::test {
namespace {

TEST(WebPages, SignUpMakesAnAccountTheAppCanSignInTo) {
  TestServer server;
  HttpClient web = server.web();
  struct Case {
    const char* name;
    std::string email;
    std::string password;
    long status;
    const char* sentence;
  };
  // The rows share one server and run in order: the second gets 409 only because the first made
  // the account. Its capitals show that addresses are compared without regard to case.
  const Case cases[] = {
      {"new account", "new@example.com", "long enough", 303, ""},
      {"taken address", "NEW@example.com", "long enough", 409,
       "An account with this address exists already."},
      {"no dot after the at sign", "new@example", "long enough", 400,
       "Enter a valid email address."},
      {"short password", "other@example.com", "short", 400,
       "Choose a password of at least 8 characters."},
  };
  for (const Case& c : cases) {
    HttpResponse answer = web.postForm(
        "/signup", {{"name", "<b>New</b>"}, {"email", c.email}, {"password", c.password}});
    EXPECT_EQ(answer.status, c.status) << c.name;
    // An empty sentence is found at position 0 of any body, so the first row is in effect checked
    // by its status alone.
    EXPECT_NE(answer.body.find(c.sentence), std::string::npos) << c.name;
    EXPECT_EQ(answer.body.find("<b>New</b>"), std::string::npos) << c.name;  // escaped
  }
  EXPECT_EQ(server.signIn("new@example.com", "long enough").size(), 43u);
}

TEST(WebPages, APasswordResetGoesThroughTheLogAndEndsEverySession) {
  TestServer server;
  server.addUser("ada@example.com", "correct horse");
  // Taken before the reset, so that the end of the test can show that this session no longer
  // works.
  std::string oldToken = server.signIn("ada@example.com", "correct horse");
  HttpClient web = server.web();

  HttpResponse page = web.get("/reset-password?email=ada%40example.com");
  EXPECT_NE(page.body.find("This server sends no mail."), std::string::npos);
  EXPECT_NE(page.body.find("value=\"ada@example.com\""), std::string::npos);
  // Both addresses must get the same answer, so the page doesn't reveal who has an account. Only
  // the log differs.
  for (const char* email : {"ada@example.com", "nobody@example.com"}) {
    HttpResponse asked = web.postForm("/reset-password", {{"email", email}});
    EXPECT_NE(asked.body.find("If an account uses that address, a reset link was made."),
              std::string::npos)
        << email;
  }
  std::smatch match;
  // match keeps iterators into this string, so it must stay alive and unchanged until the link is
  // copied out.
  std::string log = server.log();
  ASSERT_TRUE(std::regex_search(log, match,
                                std::regex(R"(reset link for ada@example\.com: (\S+))")))
      << log;
  EXPECT_EQ(log.find("nobody@example.com"), std::string::npos);
  std::string link = match[1];
  // Skips the 6 characters of "token=" and takes the rest, which relies on the token being the
  // last thing in the link.
  std::string token = link.substr(link.find("token=") + 6);

  // A refused password must not use up the token, as the next request succeeds with the same one.
  EXPECT_EQ(web.postForm("/reset-password", {{"token", token}, {"password", "short"}}).status, 400);
  HttpResponse changed =
      web.postForm("/reset-password", {{"token", token}, {"password", "battery staple"}});
  EXPECT_NE(changed.body.find("Your password has been changed."), std::string::npos);
  HttpResponse again =
      web.postForm("/reset-password", {{"token", token}, {"password", "another one"}});
  EXPECT_NE(again.body.find("This reset link has expired or was used already."),
            std::string::npos);

  HttpClient api = server.api();
  api.setBearer(oldToken);
  EXPECT_EQ(api.get("/auth/me").status, 401);
  EXPECT_EQ(api.post("/auth/desktop/login",
                     {{"email", "ada@example.com"}, {"password", "correct horse"}})
                .status,
            401);
  EXPECT_EQ(server.signIn("ada@example.com", "battery staple").size(), 43u);
}

TEST(WebPages, ServeWithoutScriptInLightAndDark) {
  TestServer server;
  HttpClient web = server.web();
  for (const char* path : {"/terms", "/privacy", "/signup", "/reset-password", "/files"}) {
    HttpResponse page = web.get(path);
    EXPECT_EQ(page.status, 200) << path;
    // The tag is left open so that script elements with attributes are caught too.
    EXPECT_EQ(page.body.find("<script"), std::string::npos) << path;
    EXPECT_NE(page.body.find("prefers-color-scheme:dark"), std::string::npos) << path;
    EXPECT_NE(page.header("content-security-policy").find("default-src 'none'"),
              std::string::npos)
        << path;
    EXPECT_EQ(page.header("x-frame-options"), "DENY") << path;
  }
}

}  // namespace
}  // namespace pv::server::test
