#pragma once

#include <optional>
#include <string>

#include "pv/bytes.h"

namespace pv {

// A copy of `pdf` encrypted with AES-256 (revision 6): `password` is both the password that
// opens it and the one that grants full rights, so whoever knows it can read, print and change
// the document, and nobody else can open it. An already encrypted source opens when it needs no
// password (owner restrictions only) and is re-encrypted with the new password; one that needs a
// password raises Error::Kind::PasswordNeeded. An empty password raises InvalidArgument, a
// damaged file Parse. Error messages are plain sentences a user can be shown.
Bytes protect(ByteView pdf, const std::string& password);

// A copy of `pdf` without encryption. With a password, it opens the document with it (as the
// user or the owner); without one, only a document restricted by an owner password alone can be
// unlocked. A missing password raises Error::Kind::PasswordNeeded and a wrong one PasswordWrong;
// a document that is not encrypted comes back as a plain copy. Error messages are plain
// sentences a user can be shown.
Bytes unlock(ByteView pdf, const std::optional<std::string>& password = std::nullopt);

}  // namespace pv
