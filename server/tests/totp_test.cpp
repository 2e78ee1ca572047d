/*
 * Checks one-time code generation, matching and Base32 against published vectors and edge cases.
 * Codes made by totpCode are fed back to matchTotp at a fixed time, so no result depends on the
 * clock.
 */
#include <gtest/gtest.h>

#include "auth/totp.h"

namespace pv::server {
namespace {

// The SHA-1 test vectors of RFC 6238, appendix B (8 digits, secret "12345678901234567890").
TEST(Totp, MatchesThePublishedVectors) {
  struct Case {
    std::int64_t time;
    const char* code;
  };
  const Case cases[] = {{59, "94287082"},         {1111111109, "07081804"},
                        {1111111111, "14050471"}, {1234567890, "89005924"},
                        {2000000000, "69279037"}, {20000000000, "65353130"}};
  for (const Case& c : cases) {
    EXPECT_EQ(totpCode("12345678901234567890", c.time, 8), c.code) << c.time;
  }
}

TEST(Totp, AcceptsOneStepEitherSideAndNoMore) {
  const std::string secret = "12345678901234567890";
  const std::int64_t now = 1111111111;
  struct Case {
    std::int64_t codeTime;
    bool accepted;
  };
  // now is one second into step 37037037 (1111111111 / 30), so now - 30 falls in the step before
  // it and now - 60 two steps back, just outside the window.
  const Case cases[] = {{now, true},       {now - 30, true}, {now + 30, true},
                        {now - 60, false}, {now + 60, false}};
  for (const Case& c : cases) {
    auto step = matchTotp(secret, totpCode(secret, c.codeTime), now);
    EXPECT_EQ(step.has_value(), c.accepted) << c.codeTime - now;
    if (step) {
      // The step returned is the one the code was made for, not the current one.
      EXPECT_EQ(*step, c.codeTime / 30);
    }
  }
  EXPECT_FALSE(matchTotp(secret, "12345", now));
  EXPECT_FALSE(matchTotp(secret, "abcdef", now));
}

TEST(Base32, ReadsWhatItWritesAndTheRfcVectors) {
  // RFC 4648 section 10, without padding.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},           {"f", "MY"},           {"fo", "MZXQ"},           {"foo", "MZXW6"},
      {"foob", "MZXW6YQ"}, {"fooba", "MZXW6YTB"}, {"foobar", "MZXW6YTBOI"}};
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(base32(plain), encoded);
    EXPECT_EQ(fromBase32(encoded), plain);
  }
  EXPECT_EQ(fromBase32("mzxw 6ytb oi=="), "foobar");
  // The digit 1 is outside the Base32 alphabet, which has only 2 to 7 as digits; MZXW6, equally
  // long, decodes.
  EXPECT_FALSE(fromBase32("MZXW1"));
}

}  // namespace
}  // namespace pv::server
