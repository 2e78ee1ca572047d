/*
 * Reads minisign public keys and signature files and checks them with libsodium. Both kinds of
 * file are split into lines, and their base64 lines must decode to an exact size before a field is
 * read from them. verifySignature goes from the file's form to the key id, the algorithm, the
 * data's signature and last the global signature, and stops at the first mismatch. trustedComment
 * only extracts text and checks no signature, so it belongs after verifySignature.
 */
#include "updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace pv::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kKeyIdBytes = 8;
constexpr std::size_t kAlgorithmBytes = 2;

bool fail(std::string* cause, std::string why) {
  if (cause) *cause = std::move(why);
  return false;
}

// The first result is kept for the life of the process, a failure included. sodium_init answers 1
// when the library was already initialised, so that counts as ready too.
bool sodiumReady() {
  // sodium_init is safe to call from several threads and more than once.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Exactly `size` bytes from standard base64 with nothing left over; nothing otherwise.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text, std::size_t size) {
  // Four characters carry three bytes, and the extra 3 leave room for an incomplete last group.
  // The 56 characters of a 42-byte key get a buffer of 45.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at the first character it cannot use and may still
  // report success. Comparing end with the end of the text is what refuses trailing characters.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size() || length != size) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// The file's lines without their line ends; files written on Windows end lines with CR LF.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> result;
  while (!text.empty()) {
    auto at = text.find('\n');
    auto line = text.substr(0, at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    result.push_back(line);
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return result;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  // substr cuts the length to what is there, so a text shorter than the prefix just compares
  // unequal.
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::optional<PublicKey> parsePublicKeyFile(std::string_view fileText, std::string* cause) {
  const auto fileLines = lines(fileText);
  if (fileLines.size() < 2 || !startsWith(fileLines[0], kUntrustedPrefix)) {
    fail(cause, "the public key file has no untrusted comment line and key line");
    return std::nullopt;
  }
  // The layout is 2 algorithm bytes, 8 key id bytes and 32 key bytes. The exact size keeps the
  // indexing and copies below in range.
  auto decoded = decodeBase64(fileLines[1], kAlgorithmBytes + kKeyIdBytes + 32);
  if (!decoded) {
    fail(cause, "the public key line is not the base64 of a 42-byte minisign key");
    return std::nullopt;
  }
  if ((*decoded)[0] != 'E' || (*decoded)[1] != 'd') {
    fail(cause, "the public key is not an Ed25519 minisign key");
    return std::nullopt;
  }
  PublicKey key;
  std::copy_n(decoded->begin() + kAlgorithmBytes, kKeyIdBytes, key.keyId.begin());
  std::copy_n(decoded->begin() + kAlgorithmBytes + kKeyIdBytes, key.key.size(), key.key.begin());
  return key;
}

std::optional<PublicKey> parsePublicKey(std::string_view base64File, std::string* cause) {
  if (!sodiumReady()) {
    fail(cause, "libsodium could not start");
    return std::nullopt;
  }
  // decodeBase64 does not fit here, because the wrapped file holds a comment of any length and so
  // has no fixed decoded size.
  std::vector<std::uint8_t> text(base64File.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(text.data(), text.size(), base64File.data(), base64File.size(), nullptr,
                        &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != base64File.data() + base64File.size()) {
    fail(cause, "the public key setting is not base64");
    return std::nullopt;
  }
  return parsePublicKeyFile(std::string_view(reinterpret_cast<const char*>(text.data()), length),
                            cause);
}

bool verifySignature(ByteView data, std::string_view signatureFile, const PublicKey& key,
                     std::string* cause) {
  if (!sodiumReady()) return fail(cause, "libsodium could not start");
  const auto fileLines = lines(signatureFile);
  if (fileLines.size() < 4 || !startsWith(fileLines[0], kUntrustedPrefix) ||
      !startsWith(fileLines[2], kTrustedPrefix)) {
    return fail(cause, "the signature is not a minisign signature file");
  }
  // 2 + 8 + 64 = 74 bytes. The pointers taken below rely on that size and stay valid only as long
  // as signatureLine lives.
  auto signatureLine =
      decodeBase64(fileLines[1], kAlgorithmBytes + kKeyIdBytes + crypto_sign_BYTES);
  auto globalSignature = decodeBase64(fileLines[3], crypto_sign_BYTES);
  if (!signatureLine || !globalSignature) {
    return fail(cause, "the signature file's signature lines are malformed");
  }
  const std::uint8_t* algorithm = signatureLine->data();
  const std::uint8_t* keyId = algorithm + kAlgorithmBytes;
  const std::uint8_t* signature = keyId + kKeyIdBytes;
  // The id only selects a key and gives a clearer reason for a refusal; the proof comes from the
  // signature checks that follow.
  if (!std::equal(keyId, keyId + kKeyIdBytes, key.keyId.begin())) {
    return fail(cause, "the signature was made with another key");
  }

  // "ED" marks a signature over the hash of the data, "Ed" one over the data itself. Case is the
  // only difference, so both letters are compared exactly.
  const bool prehashed = algorithm[0] == 'E' && algorithm[1] == 'D';
  if (!prehashed && !(algorithm[0] == 'E' && algorithm[1] == 'd')) {
    return fail(cause, "the signature uses an unknown algorithm");
  }
  int verified = -1;
  if (prehashed) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    // The null key and zero length ask for the plain, unkeyed hash. Its length must be the 64
    // bytes of the array, as another length gives a different hash.
    crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
    verified = crypto_sign_verify_detached(signature, hash.data(), hash.size(), key.key.data());
  } else {
    verified = crypto_sign_verify_detached(signature, data.data(), data.size(), key.key.data());
  }
  if (verified != 0) return fail(cause, "the signature does not match the data");

  // The trusted comment is covered by the global signature together with the signature itself,
  // so neither can be swapped on its own.
  const auto trusted = fileLines[2].substr(kTrustedPrefix.size());
  // The signed message is the 64 signature bytes followed by the comment without its prefix or
  // line end, so a 10-character comment makes 74 bytes. The algorithm and key id bytes are not
  // part of it.
  std::vector<std::uint8_t> globalMessage(signature, signature + crypto_sign_BYTES);
  globalMessage.insert(globalMessage.end(), trusted.begin(), trusted.end());
  if (crypto_sign_verify_detached(globalSignature->data(), globalMessage.data(),
                                  globalMessage.size(), key.key.data()) != 0) {
    return fail(cause, "the trusted comment's signature does not verify");
  }
  return true;
}

// A line with the prefix and nothing after it gives an empty string, which callers can tell from
// the missing line's empty optional.
std::optional<std::string> trustedComment(std::string_view signatureFile) {
  const auto fileLines = lines(signatureFile);
  if (fileLines.size() < 3 || !startsWith(fileLines[2], kTrustedPrefix)) return std::nullopt;
  return std::string(fileLines[2].substr(kTrustedPrefix.size()));
}

}  // namespace pv::updater
