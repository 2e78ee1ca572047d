#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pv::server {

// RFC 4648 base32 without padding, the form authenticator apps take secrets in.
std::string base32(std::string_view bytes);
// Decodes base32 (upper or lower case, padding and blanks ignored); nothing when it does not read.
std::optional<std::string> fromBase32(std::string_view text);

// The time-based one-time password of RFC 6238 (HMAC-SHA1, 30-second steps) for `secret` at
// the step holding `unixTime`, with `digits` digits.
std::string totpCode(std::string_view secret, std::int64_t unixTime, int digits = 6);

// The step whose code `code` is, trying the step of `unixTime` and one on either side, so a
// clock a little off or a code typed at the turn of a step still counts. Nothing when none is.
std::optional<std::int64_t> matchTotp(std::string_view secret, std::string_view code,
                                      std::int64_t unixTime);

// The otpauth:// address an authenticator app reads for `base32Secret` of `email`.
std::string otpauthUri(std::string_view email, std::string_view base32Secret);

}  // namespace pv::server
