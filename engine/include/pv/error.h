#pragma once

#include <stdexcept>
#include <string>

namespace pv {

// The one error type the engine raises. `kind` says what went wrong in terms a caller can act
// on; the message is the low-level cause, for the log (callers choose the sentence users see).
class Error : public std::runtime_error {
 public:
  enum class Kind {
    Parse,             // not a PDF, or damaged beyond repair
    Encrypted,         // a strict load met an /Encrypt entry
    PasswordNeeded,    // the document needs a password and none was given
    PasswordWrong,     // the password given does not open the document
    Timeout,           // a render ran past its time limit
    Cancelled,         // the work was cancelled (renderer destroyed)
    InvalidArgument,   // a page index, angle or list outside what the document allows
    Unsupported,       // a valid PDF feature this engine cannot process
    Internal,          // a fault of ours
  };

  Error(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// A stable name for each kind, as the bridge passes it to the page ("password-needed", …).
const char* errorKindName(Error::Kind kind);

}  // namespace pv
