/*
 * Checks the usage ping from its JSON body and address, through the HTTP POST, to the command that
 * sets it off. The networking tests each run their own loopback server and look at what sendPing
 * returned or what the server recorded. The result is a plain number: the HTTP status when an
 * answer came, 0 when none did.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "commands/command_set.h"
#include "settings/install_identity.h"
#include "telemetry/usage_ping.h"
#include "loopback_http_server.h"
#include "pv/version.h"
#include "test_support.h"

namespace pv {
namespace {

using namespace std::chrono_literals;

// Holds "/api" itself because the tests append it to the bare server.base(); the command test
// passes base() + "/api" instead and must reach this same route.
const std::string kPingPath = "/api/public/telemetry/ping";

TEST(UsagePing, BodyHasExactlyTheSixMembersInAscendingOrder) {
  EXPECT_EQ(telemetry::pingBody("1b4e28ba-2fa1-41d2-883f-0016d3cca427"),
            R"({"app":"pdf","appVersion":")" + std::string(pv::kVersion) + R"(","arch":"x86_64",)"
            R"("installId":"1b4e28ba-2fa1-41d2-883f-0016d3cca427","os":"linux","osVersion":""})");
}

TEST(UsagePing, AddressIsUnderTheApiBase) {
  // The base already ends in "/api"; the ping's path goes after it, once.
  EXPECT_EQ(telemetry::pingAddress("https://api.example.test/api"),
            "https://api.example.test/api/public/telemetry/ping");
}

TEST(UsagePing, PostsTheBodyWithOnlyTheContentTypeHeader) {
  test::LoopbackHttpServer server;
  server.route(kPingPath, {.status = 204});
  const auto body = telemetry::pingBody("0f0e0d0c-0b0a-4908-8706-050403020100");

  EXPECT_EQ(telemetry::sendPing(server.base() + kPingPath, body), 204);

  const auto requests = server.requests();
  // An ASSERT, so the test stops here rather than index an empty list.
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, kPingPath);
  EXPECT_EQ(request.body, body);
  // Host and Content-Length are HTTP's own; everything else would be a header we added.
  std::vector<std::string> names;
  for (const auto& [name, value] : request.headers) names.push_back(name);
  // Sorted so that the order in which the headers were sent doesn't matter.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Content-Length", "Content-Type", "Host"}));
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.header("Content-Length"), std::to_string(body.size()));
}

TEST(UsagePing, EveryOutcomeIsJustAnswered) {
  test::LoopbackHttpServer server;
  server.route(kPingPath, {.status = 500, .body = "broken"});
  EXPECT_EQ(telemetry::sendPing(server.base() + kPingPath, "{}"), 500);
  EXPECT_EQ(telemetry::sendPing(server.base() + "/elsewhere", "{}"), 404);

  // A port nobody listens on any more: refused, no answer at all.
  std::string closedBase;
  {
    // The inner scope destroys the server before the ping is sent, so its address has to be copied
    // out first.
    test::LoopbackHttpServer gone;
    closedBase = gone.base();
  }
  EXPECT_EQ(telemetry::sendPing(closedBase + kPingPath, "{}"), 0);
}

TEST(UsagePing, GivesUpOnAServerThatNeverAnswers) {
  EXPECT_EQ(telemetry::kPingTimeLimit, 6s);
  test::LoopbackHttpServer server;
  server.route(kPingPath, {.neverAnswer = true});

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(telemetry::sendPing(server.base() + kPingPath, "{}", 1s), 0);
  const auto elapsed = std::chrono::steady_clock::now() - start;

  // The request did reach the server: the wait was for an answer, not a connection.
  EXPECT_EQ(server.requests().size(), 1u);
  // Well above the 1s passed in, yet below the 6s of kPingTimeLimit, so a call that ignored its
  // argument would fail here.
  EXPECT_LT(elapsed, 5s);
}

TEST(UsagePing, CommandAnswersNullAndMakesTheIdentityOnItsOwnThread) {
  test::TempFolder state;
  // Set before the command runs, so the identity file lands in the temporary folder and starts out
  // absent.
  test::ScopedEnv env("XDG_STATE_HOME", state.path().string());
  const auto idFile = state / "com.parvelo.pdf" / "install-id";
  test::LoopbackHttpServer server;
  server.route(kPingPath, {.status = 204});
  CommandSet set;
  // Configured as the app is: a base that ends in "/api".
  telemetry::addTelemetryCommands(set, server.base() + "/api");

  ASSERT_FALSE(std::filesystem::exists(idFile));
  const auto reply = callNow(set, "send_telemetry_ping", {});
  ASSERT_EQ(reply.kind, Reply::Kind::Json);
  EXPECT_TRUE(reply.value.is_null());

  // The null reply says nothing about delivery, so wait for the request before reading the file
  // that the other thread writes.
  const auto request = server.awaitRequest(0);
  ASSERT_TRUE(request) << "no ping arrived";
  const auto stored = test::readText(idFile);
  // A lowercase version 4 UUID: the third group starts with 4, the fourth with 8, 9, a or b.
  // regex_match covers the whole text, so a trailing newline would fail.
  EXPECT_TRUE(std::regex_match(stored, std::regex("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-"
                                                  "[89ab][0-9a-f]{3}-[0-9a-f]{12}$")))
      << stored;
  EXPECT_EQ(request->body, telemetry::pingBody(stored));

  // The next ping carries the same identity.
  callNow(set, "send_telemetry_ping", {});
  // Requests count from 0, so this is the second ping; a freshly made identity would change its
  // body.
  const auto second = server.awaitRequest(1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->body, request->body);
}

}  // namespace
}  // namespace pv
