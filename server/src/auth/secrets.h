#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pv::server {

// Base64url without padding, as tokens, codes and signatures travel in URLs and headers.
std::string base64Url(std::string_view bytes);
// Decodes base64url without padding; nothing when the text is not that.
std::optional<std::string> fromBase64Url(std::string_view text);

// `bytes` fresh bytes from the system's secure generator, as base64url. 32 bytes make the
// 256-bit session tokens.
std::string randomToken(std::size_t bytes = 32);

// The SHA-256 digest of `text` as lower-case hex: what the database keeps instead of a token.
std::string sha256Hex(std::string_view text);
// The raw SHA-256 digest of `text`.
std::string sha256(std::string_view text);
// The raw HMAC-SHA256 of `message` under `key`.
std::string hmacSha256(std::string_view key, std::string_view message);

// Compares in time that depends only on the lengths, never on where the texts differ.
bool timingSafeEquals(std::string_view a, std::string_view b);

}  // namespace pv::server
