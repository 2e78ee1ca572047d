/*
 * Drives password sign-in, the bearer-token check and the request log over HTTP against one server
 * that the tests share. The fixture declares its single account, and each test makes its own
 * clients, so a token set in one does not carry over to the next. No test relies on what another
 * left behind.
 */
#include <gtest/gtest.h>

#include "harness.h"

namespace pv::server::test {
namespace {

class AuthTest : public SharedServerTest<AuthTest> {
 public:
  static std::vector<Account> accounts() { return {{"ada@example.com", "correct horse", "Ada"}}; }
};

TEST_F(AuthTest, PasswordSignIn) {
  struct Case {
    const char* name;
    std::string body;
    long status;
    const char* message;
  };
  // A wrong password and an unknown address must give the same status and sentence, so that the
  // answer does not reveal who has an account.
  const Case cases[] = {
      {"right", R"({"email":"ada@example.com","password":"correct horse"})", 200, ""},
      {"address in other case and blanks",
       R"({"email":"  Ada@Example.COM ","password":"correct horse"})", 200, ""},
      {"wrong password", R"({"email":"ada@example.com","password":"wrong horse"})", 401,
       "Wrong email or password."},
      {"unknown address", R"({"email":"bob@example.com","password":"correct horse"})", 401,
       "Wrong email or password."},
      {"not JSON", "email=ada", 400, "The request must be a JSON object."},
      {"password missing", R"({"email":"ada@example.com"})", 400,
       "The request needs the text field “password”."},
      {"password not text", R"({"email":"ada@example.com","password":12})", 400,
       "The request needs the text field “password”."},
  };
  HttpClient client = server().api();
  for (const Case& c : cases) {
    HttpResponse response = client.postRaw("/auth/desktop/login", c.body, "application/json");
    EXPECT_EQ(response.status, c.status) << c.name;
    EXPECT_EQ(response.message(), c.message) << c.name;
    if (c.status == 200) {
      auto json = response.json();
      // 256 bits at 6 bits a character come to 42.67, hence 43 without padding; padded text would
      // have 44.
      EXPECT_EQ(json["token"].get<std::string>().size(), 43u) << c.name;  // 32 bytes, base64url
      EXPECT_EQ(json["user"]["email"], "ada@example.com") << c.name;
      EXPECT_EQ(json["user"]["name"], "Ada") << c.name;
    }
  }
}

TEST_F(AuthTest, CurrentUserNeedsALiveToken) {
  HttpClient client = server().api();
  // One client goes through three states: no token, a made-up one, then a live one that replaces
  // it.
  EXPECT_EQ(client.get("/auth/me").status, 401);
  client.setBearer("not-a-token");
  EXPECT_EQ(client.get("/auth/me").status, 401);
  client.setBearer(server().signIn("ada@example.com", "correct horse"));
  HttpResponse me = client.get("/auth/me");
  EXPECT_EQ(me.status, 200);
  EXPECT_EQ(me.json()["email"], "ada@example.com");
}

TEST_F(AuthTest, AnUnknownApiPathAnswersJson) {
  HttpResponse response = server().api().get("/no/such/path");
  EXPECT_EQ(response.status, 404);
  EXPECT_FALSE(response.message().empty());
}

TEST_F(AuthTest, TheLogHoldsNoPasswordOrToken) {
  std::string token = server().signIn("ada@example.com", "correct horse");
  server().api().post("/auth/desktop/login",
                      {{"email", "ada@example.com"}, {"password", "wrong horse"}});
  std::string log = server().log();
  // Shows that the log really recorded the requests; on an empty log the three searches below
  // would pass without proving anything.
  EXPECT_NE(log.find("/api/auth/desktop/login"), std::string::npos);
  EXPECT_EQ(log.find("correct horse"), std::string::npos);
  EXPECT_EQ(log.find("wrong horse"), std::string::npos);
  EXPECT_EQ(log.find(token), std::string::npos);
}

}  // namespace
}  // namespace pv::server::test
