/*
 * Runs the sign-in flows against a live test server: the second step, token refresh, the limit on
 * failed attempts and the browser flow with its one-time code. Helpers fetch what a client would
 * hold, such as a TOTP secret from the command's output or a code from the redirect address, and
 * the tests then use and misuse it. Order matters within the tests, because codes and tokens work
 * once and failures add up on a server. The browser tests share one server, while the others start
 * their own.
 */
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "auth/accounts.h"
#include "auth/secrets.h"
#include "auth/sign_in.h"
#include "auth/totp.h"
#include "harness.h"
#include "store/store.h"

namespace pv::server::test {
namespace {

// The value of a query parameter in a URL, percent-decoded; "" when absent.
std::string queryParam(const std::string& url, const std::string& name) {
  // The name becomes part of the pattern, so it must hold no regex characters. The leading ? or &
  // keeps state from matching inside a longer name such as mystate.
  std::regex pattern("[?&]" + name + "=([^&#]*)");
  std::smatch match;
  if (!std::regex_search(url, match, pattern)) return "";
  std::string raw = match[1], out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // Two characters have to follow the percent sign. In %2B the size is 3 and 0 + 2 < 3 holds, so
    // it becomes a plus; a cut-off %2 is copied as it stands. The extra step of 2 and the loop's
    // own step together pass all three characters.
    if (raw[i] == '%' && i + 2 < raw.size()) {
      out += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      // A bare plus means a space in a query, so a real one must arrive as %2B. This is how the
      // state test would notice a missing encoding.
      out += raw[i] == '+' ? ' ' : raw[i];
    }
  }
  return out;
}

// A user with a second step, and its secret as an authenticator app would read it.
std::string addUserWithMfa(const TestServer& server, const std::string& email) {
  // mfaTokenFor signs in with this same password. The secret is read from the otpauth address the
  // command prints and returned as raw bytes, not as Base32. The checks are EXPECT because ASSERT
  // cannot be used in a function that returns a value; after a failure the result may be an empty
  // string.
  server.addUser(email, "correct horse");
  CommandResult mfa = server.run({"user", "mfa", email});
  EXPECT_EQ(mfa.exitCode, 0) << mfa.err;
  EXPECT_EQ(mfa.out.rfind("otpauth://totp/", 0), 0u) << mfa.out;
  auto secret = fromBase32(queryParam(mfa.out, "secret"));
  EXPECT_TRUE(secret);
  return secret.value_or("");
}

// Takes only the first step, so each call gives a fresh token for the second. With a second step
// pending, the answer must not contain a session token yet.
std::string mfaTokenFor(const TestServer& server, const std::string& email) {
  HttpResponse first =
      server.api().post("/auth/desktop/login", {{"email", email}, {"password", "correct horse"}});
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.json()["mfaRequired"], true) << first.body;
  EXPECT_FALSE(first.json().contains("token"));
  return first.json().value("mfaToken", "");
}

TEST(SecondStep, AcceptsOnlyTheCurrentCodeOnceWithALiveToken) {
  TestServer server;
  std::string secret = addUserWithMfa(server, "mfa@example.com");
  // The database alone does not give the secret away.
  auto store = openSqliteStore((server.dataDir() / "pvserver.db").string());
  // Row 0 is read without a filter, so the user added above has to be the first on this server.
  // Both the Base32 text and the raw bytes are searched for, as either would be enough to compute
  // codes.
  std::string stored = store->query("SELECT totp_secret FROM users")[0].text(0);
  EXPECT_EQ(stored.find(base32(secret)), std::string::npos);
  EXPECT_EQ(stored.find(secret), std::string::npos);
  HttpClient client = server.api();
  std::int64_t now = unixNow();
  struct Case {
    const char* name;
    std::string code;
    long status;
  };
  // The wrong code switches to 111111 in case 000000 happens to be the current one. Going back 90
  // seconds means three steps of 30, and substr(1) drops the first digit to leave five.
  const Case refusals[] = {{"wrong code", totpCode(secret, now) == "000000" ? "111111" : "000000", 401},
                           {"code of three steps ago", totpCode(secret, now - 90), 401},
                           {"five digits", totpCode(secret, now).substr(1), 401}};
  std::string mfaToken = mfaTokenFor(server, "mfa@example.com");
  for (const Case& c : refusals) {
    HttpResponse answer = client.post("/auth/desktop/mfa", {{"mfaToken", mfaToken}, {"code", c.code}});
    EXPECT_EQ(answer.status, c.status) << c.name;
    // One sentence for all three cases, so the answer does not tell an outdated code from a
    // malformed one.
    EXPECT_EQ(answer.message(), "Wrong code. Check your authenticator app and try again.") << c.name;
  }
  // The token survives wrong codes and then signs in once with the right one.
  HttpResponse right = client.post("/auth/desktop/mfa",
                                   {{"mfaToken", mfaToken}, {"code", totpCode(secret, unixNow())}});
  ASSERT_EQ(right.status, 200) << right.body;
  EXPECT_EQ(right.json()["user"]["email"], "mfa@example.com");
  client.setBearer(right.json()["token"]);
  EXPECT_EQ(client.get("/auth/me").status, 200);
  // Removes the session token, so the next answers depend only on the fields sent.
  client.setBearer("");

  // The code belongs to the next step and has not been used, which leaves the spent token as the
  // reason for the refusal.
  HttpResponse reused = client.post(
      "/auth/desktop/mfa", {{"mfaToken", mfaToken}, {"code", totpCode(secret, unixNow() + 30)}});
  EXPECT_EQ(reused.status, 401);
  EXPECT_EQ(reused.message(), "This sign-in has expired. Please sign in again.");

  // A code, once used, does not sign in a second time, even with a fresh token.
  HttpResponse replayed = client.post(
      "/auth/desktop/mfa", {{"mfaToken", mfaTokenFor(server, "mfa@example.com")},
                            {"code", totpCode(secret, unixNow() - 30)}});
  // The code sent is one step behind the clock. Normally that is the step before the used one, so
  // an older code must fail too; if the clock has moved on by a step since, it is the used code
  // itself.
  EXPECT_EQ(replayed.status, 401);
  EXPECT_EQ(client.post("/auth/desktop/mfa", {{"mfaToken", "made-up"}, {"code", "123456"}}).status,
            401);
}

TEST(Sessions, RefreshGivesANewTokenAndRevokesTheOld) {
  TestServer server;
  server.addUser("ada@example.com", "correct horse", "Ada");
  HttpClient client = server.api();
  std::string old = server.signIn("ada@example.com", "correct horse");
  client.setBearer(old);
  // The body is an empty object: the token to be replaced is the one in the client's bearer
  // header.
  HttpResponse refreshed = client.post("/auth/desktop/refresh", nlohmann::json::object());
  ASSERT_EQ(refreshed.status, 200) << refreshed.body;
  std::string fresh = refreshed.json()["token"];
  EXPECT_NE(fresh, old);

  struct Case {
    std::string token;
    long status;
  };
  for (const Case& c : {Case{old, 401}, Case{fresh, 200}}) {
    client.setBearer(c.token);
    EXPECT_EQ(client.get("/auth/me").status, c.status);
  }
  client.setBearer(old);
  // Sends no body at all this time, and the answer must still be a 401 with a message and not a
  // complaint about the JSON.
  HttpResponse again = client.postRaw("/auth/desktop/refresh", "", "application/json");
  EXPECT_EQ(again.status, 401);
  EXPECT_FALSE(again.message().empty());
}

TEST(Sessions, RepeatedFailuresAreSlowedDown) {
  TestServer server;
  server.addUser("ada@example.com", "correct horse");
  server.addUser("bob@example.com", "correct horse");
  HttpClient client = server.api();
  // Each of the ten guesses must itself be answered with 401, so the limit may not set in earlier.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(client.post("/auth/desktop/login",
                          {{"email", "ada@example.com"}, {"password", "guess " + std::to_string(i)}})
                  .status,
              401);
  }
  // Once the address and this peer used up their failures, even the right password waits.
  for (const char* email : {"ada@example.com", "bob@example.com"}) {
    HttpResponse limited =
        client.post("/auth/desktop/login", {{"email", email}, {"password", "correct horse"}});
    EXPECT_EQ(limited.status, 429) << email;
    EXPECT_EQ(limited.message(), "Too many failed attempts. Please wait 15 minutes and try again.");
  }
}

// The browser sign-in: the page signs the person in, sends the browser to the app's loopback
// listener with a code, and the app exchanges the code with its verifier.
class BrowserSignIn : public SharedServerTest<BrowserSignIn> {
 public:
  // signInOnPage posts this address and password, so a change here has to be made there too.
  static std::vector<Account> accounts() { return {{"ada@example.com", "correct horse", "Ada"}}; }

 protected:

  // Signs in on /desktop-auth and answers where the browser is sent.
  static std::string signInOnPage(const std::string& challenge, const std::string& state,
                                  const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    // These are the fields the page's own form would send, so the page need not be fetched first.
    std::vector<std::pair<std::string, std::string>> fields = {
        {"port", "53682"},
        {"state", state},
        {"code_challenge", challenge},
        {"email", "ada@example.com"},
        {"password", "correct horse"}};
    // Extra fields are appended, so a name used above would be sent twice and not replaced.
    fields.insert(fields.end(), extra.begin(), extra.end());
    HttpResponse answer = server().web().postForm("/desktop-auth", fields);
    // After a 303 the browser follows with a GET, so the password is not posted on to the app's
    // listener.
    EXPECT_EQ(answer.status, 303) << answer.body;
    return answer.header("location");
  }
};

TEST_F(BrowserSignIn, ExchangesACodeOnceForItsVerifierOnly) {
  const std::string verifier = randomToken(32);
  const std::string other = randomToken(32);
  HttpClient client = server().api();
  // Each call is a complete sign-in with the same challenge, so the codes differ but belong to one
  // verifier.
  auto freshCode = [&] { return queryParam(signInOnPage(pkceChallenge(verifier), "s"), "code"); };

  std::string code = freshCode();
  ASSERT_FALSE(code.empty());
  HttpResponse right = client.post("/auth/desktop/exchange", {{"code", code}, {"codeVerifier", verifier}});
  ASSERT_EQ(right.status, 200) << right.body;
  EXPECT_EQ(right.json()["user"]["email"], "ada@example.com");
  client.setBearer(right.json()["token"]);
  EXPECT_EQ(client.get("/auth/me").status, 200);
  client.setBearer("");

  struct Case {
    const char* name;
    std::string code;
    std::string verifier;
    std::string message;
  };
  // Made outside the table because two rows must use the very same code.
  std::string wrongVerifierCode = freshCode();
  // The order of the rows matters: the wrong verifier uses its code up, so the right one in the
  // next row comes too late. A made-up code gets the same sentence as a used one and so does not
  // reveal whether a code ever existed.
  const Case refusals[] = {
      {"reused code", code, verifier, "This sign-in link was already used. Please sign in again."},
      {"wrong verifier", wrongVerifierCode, other, "Sign-in could not be verified. Please try again."},
      {"right verifier after a wrong one", wrongVerifierCode, verifier,
       "This sign-in link was already used. Please sign in again."},
      {"made-up code", randomToken(32), verifier,
       "This sign-in link was already used. Please sign in again."},
  };
  for (const Case& c : refusals) {
    HttpResponse answer =
        client.post("/auth/desktop/exchange", {{"code", c.code}, {"codeVerifier", c.verifier}});
    EXPECT_EQ(answer.status, 400) << c.name;
    EXPECT_EQ(answer.message(), c.message) << c.name;
  }
}

TEST(BrowserSignInCode, ExpiresAfterItsTime) {
  // Needs a server of its own, since a lifetime of one second could break the exchanges on the
  // shared one.
  TestServer server({"--sign-in-code-seconds", "1"});
  server.addUser("ada@example.com", "correct horse");
  const std::string verifier = randomToken(32);
  HttpResponse page = server.web().postForm("/desktop-auth",
                                            {{"port", "53682"},
                                             {"state", "s"},
                                             {"code_challenge", pkceChallenge(verifier)},
                                             {"email", "ada@example.com"},
                                             {"password", "correct horse"}});
  std::string code = queryParam(page.header("location"), "code");
  ASSERT_FALSE(code.empty()) << page.body;
  // This server's codes live a second; waiting out the clock is the condition itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  // The verifier is right and the code was never exchanged, so its age is the only reason left to
  // refuse it.
  HttpResponse expired =
      server.api().post("/auth/desktop/exchange", {{"code", code}, {"codeVerifier", verifier}});
  EXPECT_EQ(expired.status, 400);
  EXPECT_EQ(expired.message(), "This sign-in took too long. Please sign in again.");
}

TEST_F(BrowserSignIn, SendsTheBrowserOnlyToTheLoopbackPortWithTheStateUntouched) {
  // Holds what a careless encoding would damage: a space, the & and = that divide parameters, a
  // slash, a plus that would decode to a space, and a letter outside ASCII.
  const std::string state = "a b&c=d/é+~";
  // The extra fields name another host and must have no effect on where the browser is sent.
  std::string location = signInOnPage(pkceChallenge(randomToken(32)), state,
                                      {{"redirect_uri", "https://evil.example/"},
                                       {"redirect", "https://evil.example/"}});
  // Searching with rfind from position 0 can match only at the very start, so this tests how the
  // address begins.
  EXPECT_EQ(location.rfind("http://127.0.0.1:53682/?code=", 0), 0u) << location;
  EXPECT_EQ(queryParam(location, "state"), state);

  // A sign-in address whose port is not a port is refused before any form is shown.
  const char* badQueries[] = {"",
                              "port=evil.example&state=s&code_challenge=",
                              "port=80@evil.example&state=s",
                              "port=0&state=s",
                              "port=65536&state=s",
                              "port=-1&state=s",
                              "port=8080&state=s&code_challenge=short",
                              "port=8080&state=s&code_challenge_method=plain"};
  std::string challenge = pkceChallenge(randomToken(32));
  for (std::string query : badQueries) {
    // Queries that do not mention a challenge get a valid one, so that their port is the only
    // thing wrong with them.
    if (query.find("code_challenge") == std::string::npos && !query.empty()) {
      query += "&code_challenge=" + challenge;
    }
    HttpResponse page = server().web().get("/desktop-auth?" + query);
    EXPECT_EQ(page.status, 400) << query;
    EXPECT_TRUE(page.header("location").empty()) << query;
  }
  HttpResponse good =
      server().web().get("/desktop-auth?port=8080&state=s&code_challenge=" + challenge);
  EXPECT_EQ(good.status, 200);
  // The form must work without a script element on the page.
  EXPECT_EQ(good.body.find("<script"), std::string::npos);

  HttpResponse cancelled = server().web().get("/desktop-auth/cancel?port=8080&state=s%20t");
  EXPECT_EQ(cancelled.status, 303);
  // queryParam gives an empty string for a parameter that is absent, so this shows that a
  // cancelled sign-in hands over no code. The state arrives as s%20t, is decoded by the server and
  // must be encoded again to come back as s t.
  EXPECT_EQ(queryParam(cancelled.header("location"), "code"), "");
  EXPECT_EQ(queryParam(cancelled.header("location"), "state"), "s t");
  EXPECT_EQ(cancelled.header("location").rfind("http://127.0.0.1:8080/?", 0), 0u);
}

TEST_F(BrowserSignIn, AWrongPasswordStaysOnThePage) {
  // A refusal must show the form again with its own status. The missing location header means that
  // the app's listener is not told about a wrong password.
  HttpResponse answer = server().web().postForm(
      "/desktop-auth", {{"port", "8080"},
                        {"state", "s"},
                        {"code_challenge", pkceChallenge(randomToken(32))},
                        {"email", "ada@example.com"},
                        {"password", "wrong horse"}});
  EXPECT_EQ(answer.status, 401);
  EXPECT_TRUE(answer.header("location").empty());
  EXPECT_NE(answer.body.find("Wrong email or password."), std::string::npos);
}

}  // namespace
}  // namespace pv::server::test
