#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/bytes.h"

namespace pv::updater {

// A minisign Ed25519 public key: its 8-byte key id and the key itself.
struct PublicKey {
  std::array<std::uint8_t, 8> keyId{};
  std::array<std::uint8_t, 32> key{};
};

// Reads a public key given as the base64 text of a whole minisign public key file (its
// "untrusted comment:" line, then the key line). Nothing, with the reason in `cause`, when the
// text is not such a key.
std::optional<PublicKey> parsePublicKey(std::string_view base64File, std::string* cause = nullptr);

// Reads a public key file's own text: the comment line and the key line.
std::optional<PublicKey> parsePublicKeyFile(std::string_view fileText,
                                            std::string* cause = nullptr);

// Whether `signatureFile` (the text of a .minisig file) is a valid signature of `data` by `key`:
// the key ids match, the signature over the data verifies (plain, or over its BLAKE2b-512 hash
// for prehashed signatures), and the global signature over the signature and its trusted
// comment verifies. The reason for a refusal goes to `cause`.
bool verifySignature(ByteView data, std::string_view signatureFile, const PublicKey& key,
                     std::string* cause = nullptr);

// The trusted comment of a signature file, without its "trusted comment: " prefix; nothing when
// the file has none. It vouches for anything only once verifySignature has accepted the file.
std::optional<std::string> trustedComment(std::string_view signatureFile);

}  // namespace pv::updater
