#pragma once

#include <optional>
#include <string>

#include "auth/accounts.h"

namespace pv::server {

struct ServerContext;

// Where one sign-in step left the person. The app's API and the web pages both go through
// these steps and differ only in what they hand out at the end (a token, a cookie, a code).
struct SignInStep {
  enum class Result { SignedIn, SecondStepNeeded, Refused };
  Result result = Result::Refused;
  std::optional<User> user;  // SignedIn
  std::string mfaToken;      // SecondStepNeeded: the single-use token of the second step
  int status = 401;          // Refused: the HTTP status and the sentence for the person
  std::string sentence;
};

// E-mail and password, under the failure limit.
SignInStep passwordStep(ServerContext& context, const std::string& email,
                        const std::string& password, const std::string& peer);

// The 6-digit code of the second step with the token the first step gave.
SignInStep secondStep(ServerContext& context, const std::string& mfaToken,
                      const std::string& code, const std::string& peer);

// base64url(SHA-256(verifier)): the S256 challenge of a PKCE verifier.
std::string pkceChallenge(const std::string& verifier);

// Whether the text can be a PKCE verifier or challenge: 43 to 128 unreserved characters.
bool plausiblePkceValue(const std::string& text);

}  // namespace pv::server
