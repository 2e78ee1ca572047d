// The token store against a real Secret Service, and without one. Each group needs its own
// process (libsecret keeps its connection for the process's life); ctest runs them apart:
// RealSecretService inside scripts/with-secret-service.sh --private, NoSecretService on its own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "auth/auth_commands.h"
#include "test_support.h"

namespace pv {
namespace {

using nlohmann::json;

// Runs the token commands the way the page does, against one store (one run of the app).
class AppRun {
 public:
  AppRun() { auth::addTokenStoreCommands(set_, store_); }
  Reply call(const std::string& name, json args = json::object()) {
    return callNow(set_, name, Request{std::move(args), nullptr});
  }
  json value(const std::string& name, json args = json::object()) {
    const Reply reply = call(name, std::move(args));
    EXPECT_EQ(reply.kind, Reply::Kind::Json) << name << ": " << reply.message << " " << reply.cause;
    return reply.value;
  }

 private:
  auth::TokenStore store_;
  CommandSet set_;
};

TEST(RealSecretService, KeepsTheTokenInTheCredentialStoreAcrossRuns) {
  if (std::getenv("PV_PRIVATE_SECRET_SERVICE") == nullptr) {
    GTEST_SKIP() << "needs scripts/with-secret-service.sh --private (never the user's keyring)";
  }
  {
    AppRun first;
    EXPECT_EQ(first.value("token_store_get"), nullptr);
    EXPECT_EQ(first.value("token_store_set", {{"token", "tok-1"}}),
              json({{"kept", "credential-store"}}));
    EXPECT_EQ(first.value("token_store_set", {{"token", "tok-2 é"}}),
              json({{"kept", "credential-store"}}));
  }
  AppRun second;  // nothing of the first run's memory
  EXPECT_EQ(second.value("token_store_get"), "tok-2 é");
  EXPECT_EQ(second.value("token_store_clear"), nullptr);
  EXPECT_EQ(second.value("token_store_get"), nullptr);
  EXPECT_EQ(AppRun().value("token_store_get"), nullptr);
  // Clearing what is not there is no failure.
  EXPECT_EQ(second.value("token_store_clear"), nullptr);
}

TEST(NoSecretService, KeepsTheTokenForThisRunOnly) {
  if (std::getenv("PV_PRIVATE_SECRET_SERVICE") != nullptr) {
    GTEST_SKIP() << "runs in a process of its own, away from any secret service";
  }
  test::TempFolder folder;
  // No session bus to reach, and none to start on an X display.
  test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder / "no-bus").string());
  test::ScopedEnv display("DISPLAY", std::nullopt);
  {
    AppRun first;
    EXPECT_EQ(first.value("token_store_get"), nullptr);
    EXPECT_EQ(first.value("token_store_set", {{"token", "tok-1"}}), json({{"kept", "session"}}));
    EXPECT_EQ(first.value("token_store_get"), "tok-1");
    EXPECT_EQ(first.value("token_store_clear"), nullptr);
    EXPECT_EQ(first.value("token_store_get"), nullptr);
    EXPECT_EQ(first.value("token_store_set", {{"token", "tok-2"}}), json({{"kept", "session"}}));
  }
  EXPECT_EQ(AppRun().value("token_store_get"), nullptr);
}

}  // namespace
}  // namespace pv
