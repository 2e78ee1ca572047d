#pragma once

#include <array>
#include <string>

#include "pv/version.h"

// What every local operation shares, whichever library carries it out.
namespace pv::pdf {

enum class LoadMode {
  // Refuses a document with an /Encrypt entry.
  Strict,
  // Opens an encrypted document when it needs no user password (owner restrictions only), so
  // its strings and streams are read decrypted; refuses one that needs a password.
  Lenient,
};

inline constexpr const char* kProducer = pv::kProductAndVersion;

// A4 in points: the one page a document without pages receives when it is saved.
inline constexpr double kBlankPageWidth = 595.28;
inline constexpr double kBlankPageHeight = 841.89;

// The current time as a PDF date string, for the information dictionary's dates.
std::string pdfDateNow();

// A new random file identifier.
std::array<unsigned char, 16> newFileId();

}  // namespace pv::pdf
