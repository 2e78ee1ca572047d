#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "store/store.h"

namespace pv::server {

// A signed-up person.
struct User {
  std::int64_t id = 0;
  std::string email;
  std::string name;
  bool hasMfa = false;
};

// What the client receives as its user object: `email` always, `name` when set.
nlohmann::json userJson(const User& user);

// Seconds since 1970 on the server's clock; every expiry in the database is one of these.
std::int64_t unixNow();

// E-mail addresses compare without case and surrounding blanks.
std::string normalisedEmail(std::string_view email);

// Whether `email` looks like an address: something, "@", something, ".", something.
bool plausibleEmail(std::string_view email);

// Which door a session token opens: the app's API (bearer token) or the web pages (cookie).
enum class SessionKind { Desktop, Browser };

// What the database knows of a one-time secret (a second-step token, a browser sign-in code, a
// reset link), once found by its value.
struct OneTimeSecret {
  std::int64_t userId = 0;
  std::string challenge;  // the PKCE challenge a sign-in code is bound to
  bool expired = false;
  bool used = false;
};

// Accounts and their sessions, kept in the store. Tokens leave this class once, when issued;
// the database keeps only their SHA-256 digests.
class Accounts {
 public:
  static constexpr std::int64_t kTokenLifetime = 30 * 24 * 3600;
  static constexpr std::int64_t kBrowserSessionLifetime = 7 * 24 * 3600;

  // `sealKey` (32 bytes, from the data folder) seals the second-step secrets in the database,
  // so a copy of the database alone does not give them away.
  Accounts(Store& store, std::string sealKey);

  // Creates an account; nothing when the address is taken.
  std::optional<User> createUser(std::string_view email, std::string_view name,
                                 std::string_view password);
  std::optional<User> findByEmail(std::string_view email);
  std::optional<User> findById(std::int64_t id);
  // The user when `password` is theirs. Takes the time of a password check in every case.
  std::optional<User> checkPassword(std::string_view email, std::string_view password);
  void setPassword(std::int64_t userId, std::string_view password);

  // A new session token for the user: 30 days for the app, 7 for a browser.
  std::string issueToken(std::int64_t userId, SessionKind kind = SessionKind::Desktop);
  // The user a live (not expired, not revoked) token of that kind belongs to.
  std::optional<User> userForToken(std::string_view token,
                                   SessionKind kind = SessionKind::Desktop);
  // Ends a token's life; false when it was not live.
  bool revokeToken(std::string_view token);
  // Ends every session of the user, as after a password reset.
  void revokeAllTokens(std::int64_t userId);

  // A fresh one-time secret for `purpose` ("mfa", "sign-in-code", "reset"), optionally bound
  // to a challenge, living `lifetimeSeconds`.
  std::string createOneTimeSecret(std::string_view purpose, std::int64_t userId,
                                  std::int64_t lifetimeSeconds, const std::string& challenge = "");
  std::optional<OneTimeSecret> findOneTimeSecret(std::string_view purpose,
                                                 std::string_view secret);
  // Marks the secret used; false when it already was (two requests raced for it).
  bool useOneTimeSecret(std::string_view purpose, std::string_view secret);

  // Records that the TOTP step was used; false when it, or a later one, already was.
  bool useTotpStep(std::int64_t userId, std::int64_t step);

  // The base32 TOTP secret of the user, when they have a second step; sealed at rest.
  std::optional<std::string> totpSecret(std::int64_t userId);
  void setTotpSecret(std::int64_t userId, const std::optional<std::string>& secret);

  Store& store() { return store_; }

 private:
  Store& store_;
  std::string sealKey_;
};

}  // namespace pv::server
