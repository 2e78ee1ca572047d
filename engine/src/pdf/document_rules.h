#pragma once

// What every local operation shares, whichever library carries it out.
namespace pv::pdf {

enum class LoadMode {
  // Refuses a document with an /Encrypt entry.
  Strict,
  // Opens an encrypted document when it needs no user password (owner restrictions only), so
  // its strings and streams are read decrypted; refuses one that needs a password.
  Lenient,
};

inline constexpr const char* kProducer = "Parvelo PDF 1.2.8";

}  // namespace pv::pdf
