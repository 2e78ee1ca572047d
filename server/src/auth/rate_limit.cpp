/*
 * Counts failures as timestamped rows in the store, one row per key and failure. The sign-in steps
 * ask blocked() before they test a credential, then report the outcome through recordFailure() or
 * clear(), with the keys signInKeys() builds.
 */
#include "auth/rate_limit.h"

#include "auth/accounts.h"

namespace pv::server {

FailureLimit::FailureLimit(Store& store) : store_(store) {
  store_.migrate("failure_limit",
                 {{1,
                   "CREATE TABLE auth_failures (limit_key TEXT NOT NULL, at INTEGER NOT NULL);"
                   "CREATE INDEX auth_failures_by_key ON auth_failures (limit_key, at);"}});
}

bool FailureLimit::blocked(const std::vector<std::string>& keys) {
  std::int64_t since = unixNow() - kWindowSeconds;
  for (const std::string& key : keys) {
    auto rows = store_.query("SELECT COUNT(*) FROM auth_failures WHERE limit_key = ? AND at > ?",
                             {key, since});
    if (!rows.empty() && rows.front().integer(0) >= kMaxFailures) return true;
  }
  return false;
}

void FailureLimit::recordFailure(const std::vector<std::string>& keys) {
  std::int64_t now = unixNow();
  store_.transaction([&] {
    // Pruning covers every key, not just the ones recorded now, so old rows do not pile up. A row
    // exactly 900 seconds old goes, matching blocked(), which counts only strictly newer ones.
    store_.execute("DELETE FROM auth_failures WHERE at <= ?", {now - kWindowSeconds});
    for (const std::string& key : keys) {
      store_.execute("INSERT INTO auth_failures (limit_key, at) VALUES (?, ?)", {key, now});
    }
  });
}

void FailureLimit::clear(const std::string& key) {
  store_.execute("DELETE FROM auth_failures WHERE limit_key = ?", {key});
}

std::vector<std::string> signInKeys(const std::string& normalisedEmail, const std::string& peer) {
  return {"address:" + normalisedEmail, "peer:" + peer};
}

}  // namespace pv::server
