#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace pv::auth {

// The session token, kept in the desktop's credential store (the Secret Service, through
// libsecret) as the item whose "account" is "pv:token" for the service "com.parvelo.pdf".
// Where no secret service answers, or it refuses the item, the token is kept in this process's
// memory for the run only: never in a file, never in the log.
class TokenStore {
 public:
  enum class Kept { CredentialStore, Session };

  TokenStore() = default;
  ~TokenStore();
  TokenStore(const TokenStore&) = delete;
  TokenStore& operator=(const TokenStore&) = delete;

  // The token of this run's memory when there is one, else the credential store's; nothing
  // when neither holds one or the store cannot be read.
  std::optional<std::string> get();

  // Replaces the token; says where it went.
  Kept set(const std::string& token);

  // Forgets the token in memory and removes it from the credential store. False, with the
  // cause, only when a reachable store failed to remove it.
  bool clear(std::string* cause);

 private:
  void forgetSessionToken();

  std::mutex mutex_;
  std::optional<std::string> sessionToken_;
};

}  // namespace pv::auth
