/*
 * Makes download links that need no record on the server: the link carries its own expiry, and
 * checking it means computing the signature again from the id and expiry received.
 */
#include "drive/signed_link.h"

#include <charconv>

#include "auth/secrets.h"

namespace pv::server {
namespace {

// The line breaks keep the fields apart: without them, id "a1" with expiry 23 and id "a" with
// expiry 123 would sign the same text.
std::string signature(const std::string& key, const std::string& id, std::int64_t expiresAt) {
  return base64Url(hmacSha256(key, "download\n" + id + "\n" + std::to_string(expiresAt)));
}

}  // namespace

std::string LinkSigner::sign(const std::string& id, std::int64_t expiresAt) const {
  return "/files/" + id + "?expires=" + std::to_string(expiresAt) +
         "&signature=" + signature(key_, id, expiresAt);
}

bool LinkSigner::valid(const std::string& id, const std::string& expires,
                       const std::string& givenSignature, std::int64_t now) const {
  std::int64_t expiresAt = 0;
  auto [end, error] = std::from_chars(expires.data(), expires.data() + expires.size(), expiresAt);
  // The whole text must be a number, so "12x" is refused.
  if (expires.empty() || error != std::errc() || end != expires.data() + expires.size()) {
    return false;
  }
  // The signature is checked before the clock, in constant time, so neither tells a forger much.
  bool authentic = timingSafeEquals(signature(key_, id, expiresAt), givenSignature);
  return authentic && now < expiresAt;
}

}  // namespace pv::server
