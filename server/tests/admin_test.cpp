/*
 * Checks the server's command line: how option text becomes sizes, addresses and settings, and how
 * the user command manages accounts. The parser cases call the functions directly, while the
 * account cases run the command against a test server and end with a real sign-in.
 */
#include <gtest/gtest.h>

#include "config.h"
#include "harness.h"

namespace pv::server {
namespace {

TEST(ServeOptions, ReadSizesAndAddresses) {
  // Suffixes count in powers of 1024, so 200M is 200 << 20 = 209715200, and a small g works too.
  // The nullopt rows must be refused: zero, a suffix without a number, a two-letter suffix, a sign
  // and a number beyond 64 bits.
  const std::pair<const char*, std::optional<std::uint64_t>> sizes[] = {
      {"1048576", 1048576}, {"512K", 512 * 1024},           {"200M", 200ull << 20},
      {"2g", 2ull << 30},   {"0", std::nullopt},            {"M", std::nullopt},
      {"12MB", std::nullopt}, {"-5", std::nullopt},         {"99999999999999999999G", std::nullopt}};
  for (const auto& [text, bytes] : sizes) EXPECT_EQ(parseByteSize(text), bytes) << text;

  struct Address {
    const char* text;
    bool reads;
    const char* host;
    int port;
  };
  // Port 0 is accepted and 65536 is not, and the brackets around an IPv6 host are dropped. The
  // port 8o ends in a letter, so a parser that merely stopped there would take it for 8.
  const Address addresses[] = {{"127.0.0.1:8787", true, "127.0.0.1", 8787},
                               {"0.0.0.0:0", true, "0.0.0.0", 0},
                               {"[::1]:443", true, "::1", 443},
                               {"127.0.0.1", false, "", 0},
                               {":80", false, "", 0},
                               {"host:65536", false, "", 0},
                               {"host:8o", false, "", 0}};
  for (const Address& a : addresses) {
    auto address = parseListenAddress(a.text);
    ASSERT_EQ(address.has_value(), a.reads) << a.text;
    if (address) {
      EXPECT_EQ(address->host, a.host);
      EXPECT_EQ(address->port, a.port);
    }
  }
  EXPECT_THROW(parseServeOptions({"--max-upload", "lots"}), std::invalid_argument);
  EXPECT_THROW(parseServeOptions({"--listen"}), std::invalid_argument);
  EXPECT_THROW(parseServeOptions({"--colour"}), std::invalid_argument);
  EXPECT_EQ(parseServeOptions({"--workers", "3"}).workers, 3u);
}

TEST(UserCommand, ManagesAccountsFromTheShell) {
  test::TestServer server;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int exitCode;
    const char* says;
  };
  // The rows run in order on one server: the second must clash with the account the first one
  // made, and the passwd row sets the password for the sign-in at the end. A refused request exits
  // with 1, wrong usage with 2.
  const Case cases[] = {
      {"add", {"user", "add", "ada@example.com", "--name", "Ada"}, "correct horse\n", 0,
       "created the account ada@example.com"},
      {"add again", {"user", "add", "ADA@example.com"}, "correct horse\n", 1, "exists already"},
      {"short password", {"user", "add", "bob@example.com"}, "short\n", 1, "at least 8"},
      {"no password", {"user", "add", "bob@example.com"}, "", 1, "no password"},
      {"not an address", {"user", "add", "bob"}, "correct horse\n", 1, "not an e-mail address"},
      {"new password", {"user", "passwd", "ada@example.com"}, "battery staple\n", 0,
       "changed the password"},
      {"unknown account", {"user", "passwd", "eve@example.com"}, "battery staple\n", 1,
       "no account"},
      {"second step off", {"user", "mfa", "ada@example.com", "--off"}, "", 0, "without a second"},
      {"unknown action", {"user", "remove", "ada@example.com"}, "", 2, "usage"},
  };
  for (const Case& c : cases) {
    test::CommandResult result = server.run(c.args, c.input);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name << ": " << result.err;
    // Messages of success are expected on the error stream too.
    EXPECT_NE(result.err.find(c.says), std::string::npos) << c.name << ": " << result.err;
  }
  // Shows that the passwd row changed the stored password and did not just say so.
  EXPECT_EQ(server.signIn("ada@example.com", "battery staple").size(), 43u);
}

}  // namespace
}  // namespace pv::server
