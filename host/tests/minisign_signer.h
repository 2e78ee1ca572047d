#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/bytes.h"

namespace pv::test {

// A throwaway minisign key pair that writes public key files and .minisig files exactly as the
// minisign tool does, so tests can sign packages without a release key.
class MinisignTestKey {
 public:
  MinisignTestKey() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    crypto_sign_keypair(publicKey_.data(), secretKey_.data());
    randombytes_buf(keyId_.data(), keyId_.size());
  }

  const std::array<std::uint8_t, 8>& keyId() const { return keyId_; }
  void setKeyId(const std::array<std::uint8_t, 8>& keyId) { keyId_ = keyId; }

  // The public key file: "untrusted comment: minisign public key <ID>" and the key line.
  std::string publicKeyFile() const {
    std::string line = "Ed";
    line.append(reinterpret_cast<const char*>(keyId_.data()), keyId_.size());
    line.append(reinterpret_cast<const char*>(publicKey_.data()), publicKey_.size());
    return "untrusted comment: minisign public key " + hexKeyId() + "\n" + base64(line) + "\n";
  }

  // What the PV_UPDATER_PUBKEY build setting holds for this key.
  std::string publicKeyBase64() const { return base64(publicKeyFile()); }

  // A .minisig file for `data`: prehashed ("ED", BLAKE2b-512) as minisign writes by default, or
  // the legacy form ("Ed") over the data itself.
  std::string sign(
      ByteView data, bool prehashed = true,
      std::string_view trustedComment = "timestamp:1793000000\tfile:parvelo-pdf") const {
    std::array<std::uint8_t, crypto_sign_BYTES> signature{};
    if (prehashed) {
      std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
      crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
      crypto_sign_detached(signature.data(), nullptr, hash.data(), hash.size(), secretKey_.data());
    } else {
      crypto_sign_detached(signature.data(), nullptr, data.data(), data.size(), secretKey_.data());
    }
    std::string line = prehashed ? "ED" : "Ed";
    line.append(reinterpret_cast<const char*>(keyId_.data()), keyId_.size());
    line.append(reinterpret_cast<const char*>(signature.data()), signature.size());

    std::string global(reinterpret_cast<const char*>(signature.data()), signature.size());
    global += trustedComment;
    std::array<std::uint8_t, crypto_sign_BYTES> globalSignature{};
    crypto_sign_detached(globalSignature.data(), nullptr,
                         reinterpret_cast<const std::uint8_t*>(global.data()), global.size(),
                         secretKey_.data());
    return "untrusted comment: signature from minisign secret key\n" + base64(line) +
           "\ntrusted comment: " + std::string(trustedComment) + "\n" +
           base64(std::string(reinterpret_cast<const char*>(globalSignature.data()),
                              globalSignature.size())) +
           "\n";
  }

  static std::string base64(std::string_view bytes) {
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(),
                      reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);  // the terminating zero
    return text;
  }

 private:
  // minisign prints the key id as a little-endian 64-bit number in upper-case hex.
  std::string hexKeyId() const {
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    for (int i = 7; i >= 0; --i) {
      hex += digits[keyId_[static_cast<std::size_t>(i)] >> 4];
      hex += digits[keyId_[static_cast<std::size_t>(i)] & 0xf];
    }
    return hex;
  }

  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> publicKey_{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secretKey_{};
  std::array<std::uint8_t, 8> keyId_{};
};

}  // namespace pv::test
