/*
 * Generates and checks time-based one-time codes, and converts their secrets to and from base32.
 * matchTotp() calls totpCode() for neighbouring steps and returns the step number that matched,
 * which secondStep() then records so that a code works once.
 */
#include "auth/totp.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

#include "auth/secrets.h"
#include "http/helpers.h"

namespace pv::server {
namespace {

constexpr std::string_view kBase32Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr std::int64_t kStepSeconds = 30;

}  // namespace

std::string base32(std::string_view bytes) {
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    // Bits already written are shifted off the top of `buffer` in time, which is harmless: only
    // the lowest `bits` bits are still to be read.
    buffer = (buffer << 8) | c;
    bits += 8;
    while (bits >= 5) {
      out += kBase32Alphabet[(buffer >> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  // Leftover bits are filled with zeros on the right. The byte 0xFF gives 31 ('7') and leaves 111,
  // which becomes 11100, or 28 ('4'): "74".
  if (bits > 0) out += kBase32Alphabet[(buffer << (5 - bits)) & 31];
  return out;
}

std::optional<std::string> fromBase32(std::string_view text) {
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=' || c == ' ' || c == '-') continue;
    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto value = kBase32Alphabet.find(upper);
    if (value == std::string_view::npos) return std::nullopt;
    buffer = (buffer << 5) | static_cast<unsigned>(value);
    bits += 5;
    if (bits >= 8) {
      out += static_cast<char>((buffer >> (bits - 8)) & 0xff);
      bits -= 8;
    }
  }
  // Fewer than 8 leftover bits are dropped as filler: "74" carries 10 bits and yields the single
  // byte 0xFF. Empty text gives an empty string, not nothing.
  return out;
}

std::string totpCode(std::string_view secret, std::int64_t unixTime, int digits) {
  std::uint64_t step = static_cast<std::uint64_t>(unixTime / kStepSeconds);
  unsigned char counter[8];
  // The HMAC input is the step number as 8 bytes, most significant first, so the array is filled
  // from its end.
  for (int i = 7; i >= 0; --i) {
    counter[i] = static_cast<unsigned char>(step & 0xff);
    step >>= 8;
  }
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int macLength = 0;
  if (!HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()), counter, sizeof counter,
            mac, &macLength) ||
      macLength < 20) {
    throw std::runtime_error("HMAC-SHA1 failed");
  }
  // The low four bits of the last byte pick an offset from 0 to 15, so the four bytes read end at
  // index 18 at most, inside the 20 of SHA-1. Masking with 0x7f keeps the value to 31 bits.
  int offset = mac[macLength - 1] & 0x0f;
  std::uint32_t binary = (static_cast<std::uint32_t>(mac[offset] & 0x7f) << 24) |
                         (static_cast<std::uint32_t>(mac[offset + 1]) << 16) |
                         (static_cast<std::uint32_t>(mac[offset + 2]) << 8) |
                         static_cast<std::uint32_t>(mac[offset + 3]);
  std::uint32_t modulo = 1;
  for (int i = 0; i < digits; ++i) modulo *= 10;
  std::string code = std::to_string(binary % modulo);
  // Leading zeros are lost in the number and put back here: a remainder of 5924 becomes "005924".
  return std::string(static_cast<std::size_t>(digits) - code.size(), '0') + code;
}

std::optional<std::int64_t> matchTotp(std::string_view secret, std::string_view code,
                                      std::int64_t unixTime) {
  if (code.size() != 6) return std::nullopt;
  std::optional<std::int64_t> matched;
  // Every candidate is computed and compared, so the time taken says nothing about which matched.
  for (std::int64_t drift = -1; drift <= 1; ++drift) {
    // At time 59 the candidates are 29, 59 and 89, which are steps 0, 1 and 2.
    std::int64_t time = unixTime + drift * kStepSeconds;
    if (timingSafeEquals(totpCode(secret, time), code)) matched = time / kStepSeconds;
  }
  return matched;
}

// The digits and period written here must agree with matchTotp() and kStepSeconds, or the app
// would show codes that never match.
std::string otpauthUri(std::string_view email, std::string_view base32Secret) {
  return "otpauth://totp/Parvelo:" + percentEncode(email, "-._~@") + "?secret=" +
         std::string(base32Secret) + "&issuer=Parvelo&algorithm=SHA1&digits=6&period=30";
}

}  // namespace pv::server
