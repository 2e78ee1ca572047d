/*
 * Maps an error kind to a fixed lowercase name, a string literal the caller never frees.
 */
#include "pv/error.h"

namespace pv {

const char* errorKindName(Error::Kind kind) {
  switch (kind) {
    case Error::Kind::Parse: return "parse";
    case Error::Kind::Encrypted: return "encrypted";
    case Error::Kind::PasswordNeeded: return "password-needed";
    case Error::Kind::PasswordWrong: return "password-wrong";
    case Error::Kind::Timeout: return "timeout";
    case Error::Kind::Cancelled: return "cancelled";
    case Error::Kind::InvalidArgument: return "invalid-argument";
    case Error::Kind::Unsupported: return "unsupported";
    case Error::Kind::Internal: return "internal";
  }
  // Reached only by a value no case names, so the caller still gets a valid string.
  return "internal";
}

}  // namespace pv
