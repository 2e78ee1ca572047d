#pragma once

#include <cstdint>
#include <string>

namespace pv::server {

// Download links of the storage listener: "/files/{id}?expires=…&signature=…", where the
// signature is an HMAC-SHA256 of the id and the expiry under a key only this server holds.
// Anyone holding a link may fetch the file until it expires, and only that file.
class LinkSigner {
 public:
  explicit LinkSigner(std::string key) : key_(std::move(key)) {}

  // The path and query of a link to `id` that expires at `expiresAt` (seconds since 1970).
  std::string sign(const std::string& id, std::int64_t expiresAt) const;

  // Whether the link's parts are this server's and unexpired at `now`.
  bool valid(const std::string& id, const std::string& expires, const std::string& signature,
             std::int64_t now) const;

 private:
  std::string key_;
};

}  // namespace pv::server
