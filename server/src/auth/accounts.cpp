/*
 * Keeps users, sign-in sessions and one-time secrets in the SQL store. Session tokens and one-time
 * secrets are handed out in plain when issued and stored as SHA-256 digests, so lookups hash what
 * they are given first. Second-step secrets have to be readable again, so they are sealed with the
 * key passed to the constructor, which also runs the migrations the queries depend on. Where
 * something may succeed just once, such as spending a secret or a TOTP step, a single UPDATE
 * decides by the number of rows it changed.
 */
#include "auth/accounts.h"

#include <algorithm>
#include <cctype>
#include <sodium.h>
#include <stdexcept>

#include "auth/passwords.h"
#include "auth/secrets.h"

namespace pv::server {
namespace {

// The order matters: step 2 alters tables made by step 1, and its ADD COLUMN statements would fail
// on a second run. The default for kind turns sessions that were there before the column into
// desktop ones.
const std::vector<Migration> kAccountMigrations = {
    {1,
     "CREATE TABLE users ("
     " id INTEGER PRIMARY KEY,"
     " email TEXT NOT NULL UNIQUE,"
     " name TEXT NOT NULL DEFAULT '',"
     " password_hash TEXT NOT NULL,"
     " totp_secret TEXT,"
     " created_at INTEGER NOT NULL);"
     "CREATE TABLE sessions ("
     " token_hash TEXT PRIMARY KEY,"
     " user_id INTEGER NOT NULL REFERENCES users (id) ON DELETE CASCADE,"
     " created_at INTEGER NOT NULL,"
     " expires_at INTEGER NOT NULL,"
     " revoked_at INTEGER);"
     "CREATE INDEX sessions_by_user ON sessions (user_id);"},
    {2,
     // Browser sessions (the /files pages' cookie) live beside the app's tokens but never stand
     // in for them; the last TOTP step used keeps a code from being played twice.
     "ALTER TABLE sessions ADD COLUMN kind TEXT NOT NULL DEFAULT 'desktop';"
     "ALTER TABLE users ADD COLUMN totp_last_step INTEGER;"
     // One-time secrets of the sign-in steps: second-step tokens, browser sign-in codes and
     // password reset links, kept as digests like the tokens.
     "CREATE TABLE one_time_secrets ("
     " secret_hash TEXT PRIMARY KEY,"
     " purpose TEXT NOT NULL,"
     " user_id INTEGER NOT NULL REFERENCES users (id) ON DELETE CASCADE,"
     " challenge TEXT,"
     " expires_at INTEGER NOT NULL,"
     " used_at INTEGER);"
     "CREATE INDEX one_time_secrets_by_expiry ON one_time_secrets (expires_at);"},
    {3,
     // Sessions past their end or revoked are purged as new ones are issued.
     "CREATE INDEX sessions_by_expiry ON sessions (expires_at);"
     "CREATE INDEX sessions_by_revocation ON sessions (revoked_at);"},
};

// The order is a contract with readUser, which reads by position; a query that adds columns puts
// them after these, from index 4 on. Of the second-step secret only its presence is read, never
// its value.
constexpr const char* kUserColumns = "id, email, name, totp_secret IS NOT NULL";

User readUser(const Row& row) {
  return User{row.integer(0), row.text(1), row.text(2), row.integer(3) != 0};
}

}  // namespace

nlohmann::json userJson(const User& user) {
  // The id goes out as a string, since JSON readers that hold numbers as doubles cannot represent
  // integers above 2^53 exactly.
  nlohmann::json json = {{"id", std::to_string(user.id)}, {"email", user.email}};
  if (!user.name.empty()) json["name"] = user.name;
  return json;
}

// Whole seconds since 1970, the unit of the time columns in these tables.
std::int64_t unixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string normalisedEmail(std::string_view email) {
  auto begin = email.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  auto end = email.find_last_not_of(" \t\r\n");
  std::string out(email.substr(begin, end - begin + 1));
  // Taken as unsigned char because std::tolower is undefined for negative values, which bytes
  // above 127 would be where char is signed.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool plausibleEmail(std::string_view email) {
  auto at = email.find('@');
  if (at == 0 || at == std::string_view::npos) return false;
  auto dot = email.find('.', at + 2);
  return dot != std::string_view::npos && dot + 1 < email.size() &&
         email.find_first_of(" \t\r\n<>\"") == std::string_view::npos;
}

Accounts::Accounts(Store& store, std::string sealKey)
    : store_(store), sealKey_(std::move(sealKey)) {
  // The libsodium calls below take a bare pointer and read 32 bytes from it, so a shorter key
  // would be read past its end.
  if (sealKey_.size() != crypto_secretbox_KEYBYTES) {
    throw std::logic_error("INTERNAL ERROR: the sealing key must have 32 bytes");
  }
  store_.migrate("accounts", kAccountMigrations);
}

std::optional<User> Accounts::createUser(std::string_view email, std::string_view name,
                                         std::string_view password) {
  std::string hash = hashPassword(password);
  std::string address = normalisedEmail(email);
  // A taken address makes the insert do nothing and return no row, which becomes the empty result.
  // As one statement, it lets only one of two simultaneous sign-ups for an address through.
  auto rows = store_.query(
      "INSERT INTO users (email, name, password_hash, created_at) VALUES (?, ?, ?, ?) "
      "ON CONFLICT (email) DO NOTHING RETURNING " + std::string(kUserColumns),
      {address, std::string(name), hash, unixNow()});
  if (rows.empty()) return std::nullopt;
  return readUser(rows.front());
}

std::optional<User> Accounts::findByEmail(std::string_view email) {
  auto rows = store_.query("SELECT " + std::string(kUserColumns) + " FROM users WHERE email = ?",
                           {normalisedEmail(email)});
  if (rows.empty()) return std::nullopt;
  return readUser(rows.front());
}

std::optional<User> Accounts::findById(std::int64_t id) {
  auto rows =
      store_.query("SELECT " + std::string(kUserColumns) + " FROM users WHERE id = ?", {id});
  if (rows.empty()) return std::nullopt;
  return readUser(rows.front());
}

std::optional<User> Accounts::checkPassword(std::string_view email, std::string_view password) {
  auto rows = store_.query(
      "SELECT " + std::string(kUserColumns) + ", password_hash FROM users WHERE email = ?",
      {normalisedEmail(email)});
  if (rows.empty()) {
    // An unknown address goes through a password check as well, so that it is not told from a
    // wrong password by a much quicker answer. Both give the same empty result.
    burnPasswordCheck(password);
    return std::nullopt;
  }
  // Index 4 is password_hash, right after the four user columns.
  if (!verifyPassword(password, rows.front().text(4))) return std::nullopt;
  return readUser(rows.front());
}

void Accounts::setPassword(std::int64_t userId, std::string_view password) {
  store_.execute("UPDATE users SET password_hash = ? WHERE id = ?",
                 {hashPassword(password), userId});
}

// The plain token exists only in the return value; the row keeps its digest, so a lost token
// cannot be recovered, only replaced.
std::string Accounts::issueToken(std::int64_t userId, SessionKind kind) {
  std::string token = randomToken(32);
  std::int64_t now = unixNow();
  // Every sign-in and refresh adds a row; ended sessions go as new ones come, so a server that
  // runs for years holds only the live ones and the last hour's ended ones.
  store_.execute("DELETE FROM sessions WHERE expires_at < ? OR revoked_at < ?",
                 {now - 3600, now - 3600});
  // The kind picks the lifetime and is stored as text; the two words must match those userForToken
  // compares with.
  store_.execute(
      "INSERT INTO sessions (token_hash, user_id, created_at, expires_at, kind) "
      "VALUES (?, ?, ?, ?, ?)",
      {sha256Hex(token), userId, now,
       now + (kind == SessionKind::Desktop ? kTokenLifetime : kBrowserSessionLifetime),
       std::string(kind == SessionKind::Desktop ? "desktop" : "browser")});
  return token;
}

std::optional<User> Accounts::userForToken(std::string_view token, SessionKind kind) {
  // Bounds the input before any hashing or query is done.
  if (token.empty() || token.size() > 256) return std::nullopt;
  // The lookup is by digest, so how far a guessed token matches a real one never shows in the
  // time taken; the digest compare below is constant-time as well.
  std::string digest = sha256Hex(token);
  // A session counts only while it is not revoked, not past its end and of the kind asked for, so
  // a browser cookie is not accepted as an app token. At the very second of expires_at it is
  // already over. The columns keep readUser's order, with the digest at index 4.
  auto rows = store_.query(
      "SELECT u.id, u.email, u.name, u.totp_secret IS NOT NULL, s.token_hash "
      "FROM sessions s JOIN users u ON u.id = s.user_id "
      "WHERE s.token_hash = ? AND s.revoked_at IS NULL AND s.expires_at > ? AND s.kind = ?",
      {digest, unixNow(), std::string(kind == SessionKind::Desktop ? "desktop" : "browser")});
  if (rows.empty() || !timingSafeEquals(rows.front().text(4), digest)) return std::nullopt;
  return readUser(rows.front());
}

// True only when this call ended the session. A second call finds revoked_at set, changes nothing
// and keeps the first time. The kind is not looked at, so it serves both sorts of session.
bool Accounts::revokeToken(std::string_view token) {
  return store_.execute(
             "UPDATE sessions SET revoked_at = ? WHERE token_hash = ? AND revoked_at IS NULL",
             {unixNow(), sha256Hex(token)}) > 0;
}

void Accounts::revokeAllTokens(std::int64_t userId) {
  store_.execute("UPDATE sessions SET revoked_at = ? WHERE user_id = ? AND revoked_at IS NULL",
                 {unixNow(), userId});
}

// Accepts a step only if it is later than the last one used: after step 100, another 100 or a 99
// gives false and 101 gives true. NULL means that no code was used yet. Test and write are one
// statement, so the same code sent twice at once succeeds once.
bool Accounts::useTotpStep(std::int64_t userId, std::int64_t step) {
  return store_.execute(
             "UPDATE users SET totp_last_step = ? "
             "WHERE id = ? AND (totp_last_step IS NULL OR totp_last_step < ?)",
             {step, userId, step}) > 0;
}

std::string Accounts::createOneTimeSecret(std::string_view purpose, std::int64_t userId,
                                          std::int64_t lifetimeSeconds,
                                          const std::string& challenge) {
  std::string secret = randomToken(32);
  // Rows stay for an hour past their end, so for that time findOneTimeSecret can still report a
  // secret as expired rather than unknown.
  std::int64_t now = unixNow();
  // Expired secrets go as new ones come, so the table holds only the last few minutes' worth.
  store_.execute("DELETE FROM one_time_secrets WHERE expires_at < ?", {now - 3600});
  // An empty challenge is stored as NULL, which findOneTimeSecret turns back into an empty string.
  store_.execute(
      "INSERT INTO one_time_secrets (secret_hash, purpose, user_id, challenge, expires_at) "
      "VALUES (?, ?, ?, ?, ?)",
      {sha256Hex(secret), std::string(purpose), userId,
       challenge.empty() ? Value(nullptr) : Value(challenge), now + lifetimeSeconds});
  return secret;
}

// Looks without spending: an expired or used secret is still returned, with flags for the caller
// to judge. The purpose is part of the match, so a secret issued for one step is not found for
// another.
std::optional<OneTimeSecret> Accounts::findOneTimeSecret(std::string_view purpose,
                                                         std::string_view secret) {
  if (secret.empty() || secret.size() > 256) return std::nullopt;
  auto rows = store_.query(
      "SELECT user_id, COALESCE(challenge, ''), expires_at, used_at IS NOT NULL "
      "FROM one_time_secrets WHERE secret_hash = ? AND purpose = ?",
      {sha256Hex(secret), std::string(purpose)});
  if (rows.empty()) return std::nullopt;
  const Row& row = rows.front();
  return OneTimeSecret{row.integer(0), row.text(1), row.integer(2) <= unixNow(),
                       row.integer(3) != 0};
}

// Marks the secret as used and answers true for the one call that did so; later or simultaneous
// calls get false. Expiry is not part of this test, so callers learn it from findOneTimeSecret
// first.
bool Accounts::useOneTimeSecret(std::string_view purpose, std::string_view secret) {
  return store_.execute(
             "UPDATE one_time_secrets SET used_at = ? "
             "WHERE secret_hash = ? AND purpose = ? AND used_at IS NULL",
             {unixNow(), sha256Hex(secret), std::string(purpose)}) > 0;
}

// The empty result covers several cases that the caller cannot tell apart: no such user, no secret
// set, a stored value that does not decode, or one that does not open with this key.
std::optional<std::string> Accounts::totpSecret(std::int64_t userId) {
  auto rows = store_.query("SELECT totp_secret FROM users WHERE id = ?", {userId});
  if (rows.empty() || rows.front().isNull(0)) return std::nullopt;
  // nonce, then the secret sealed with XSalsa20-Poly1305, as base64url
  auto sealed = fromBase64Url(rows.front().text(0));
  // The sizes are unsigned, so without this check the subtraction below would wrap round to a huge
  // length for anything under 24 + 16 = 40 bytes.
  if (!sealed || sealed->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    return std::nullopt;
  }
  std::string plain(sealed->size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  const auto* bytes = reinterpret_cast<const unsigned char*>(sealed->data());
  // Verifies the authentication tag before decrypting, so altered bytes or a different key end in
  // the failure branch instead of a garbled secret.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                 bytes + crypto_secretbox_NONCEBYTES,
                                 sealed->size() - crypto_secretbox_NONCEBYTES, bytes,
                                 reinterpret_cast<const unsigned char*>(sealKey_.data())) != 0) {
    return std::nullopt;
  }
  return plain;
}

void Accounts::setTotpSecret(std::int64_t userId, const std::optional<std::string>& secret) {
  Value stored = nullptr;
  if (secret) {
    // Room for nonce, tag and text in that order: a 32-character secret takes 24 + 16 + 32 = 72
    // bytes.
    std::string sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + secret->size(),
                       '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(sealed.data());
    // A fresh nonce for each sealing, because XSalsa20 must not use one twice with the same key.
    // It need not be secret and is stored in front, where totpSecret reads it.
    randombytes_buf(bytes, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(bytes + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(secret->data()), secret->size(),
                          bytes, reinterpret_cast<const unsigned char*>(sealKey_.data()));
    // The column is TEXT, so the raw bytes are encoded; 72 bytes become 96 characters.
    stored = base64Url(sealed);
  }
  // The last step is cleared along with the secret, since it belongs to the old one; kept, it
  // would refuse a code of the new secret made within the same time step. Without a secret, NULL
  // is written, which switches the second step off.
  store_.execute("UPDATE users SET totp_secret = ?, totp_last_step = NULL WHERE id = ?",
                 {stored, userId});
}

}  // namespace pv::server
