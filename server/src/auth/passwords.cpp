#include "auth/passwords.h"

#include <sodium.h>

#include <stdexcept>

namespace pv::server {
namespace {

// argon2id cost: 3 passes over 32 MiB. One sign-in then costs about 120 ms of server CPU on the
// 2-core build machine (pv_server_sign_in_bench), inside the 50-150 ms we aim for: slow for a
// guesser, quick for a person. Older hashes with other costs still verify, since each hash
// carries its own.
constexpr unsigned long long kOpsLimit = 3;
constexpr std::size_t kMemLimit = 32u * 1024 * 1024;

}  // namespace

std::string hashPassword(std::string_view password) {
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.data(), password.size(), kOpsLimit, kMemLimit) != 0) {
    throw std::runtime_error("argon2id hashing ran out of memory");
  }
  return hash;
}

bool verifyPassword(std::string_view password, const std::string& hash) {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void burnPasswordCheck(std::string_view password) {
  static const std::string decoy = hashPassword("decoy password that no account has");
  verifyPassword(password, decoy);
}

}  // namespace pv::server
