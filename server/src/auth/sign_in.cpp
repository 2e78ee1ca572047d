/*
 * Runs a sign-in as one or two steps, each returning a SignInStep that the caller turns into its
 * own answer. passwordStep() either finishes or hands out a short-lived "mfa" token, and
 * secondStep() takes that token back with a code. Both check the failure limit before testing the
 * credential. The PKCE helpers at the end are independent of these steps.
 */
#include "auth/sign_in.h"

#include "auth/rate_limit.h"
#include "auth/secrets.h"
#include "auth/totp.h"
#include "http/server_context.h"

namespace pv::server {
namespace {

constexpr std::int64_t kSecondStepSeconds = 5 * 60;

SignInStep refused(int status, std::string sentence) {
  SignInStep step;
  step.status = status;
  step.sentence = std::move(sentence);
  return step;
}

SignInStep signedIn(const User& user) {
  SignInStep step;
  step.result = SignInStep::Result::SignedIn;
  step.user = user;
  return step;
}

}  // namespace

SignInStep passwordStep(ServerContext& context, const std::string& email,
                        const std::string& password, const std::string& peer) {
  auto keys = signInKeys(normalisedEmail(email), peer);
  if (context.failures.blocked(keys)) return refused(429, FailureLimit::kSentence);
  auto user = context.accounts.checkPassword(email, password);
  if (!user) {
    context.failures.recordFailure(keys);
    return refused(401, "Wrong email or password.");
  }
  context.failures.clear(keys.front());
  if (!user->hasMfa) return signedIn(*user);
  SignInStep step;
  step.result = SignInStep::Result::SecondStepNeeded;
  step.user = user;
  step.mfaToken = context.accounts.createOneTimeSecret("mfa", user->id, kSecondStepSeconds);
  return step;
}

SignInStep secondStep(ServerContext& context, const std::string& mfaToken,
                      const std::string& code, const std::string& peer) {
  auto pending = context.accounts.findOneTimeSecret("mfa", mfaToken);
  if (!pending || pending->expired || pending->used) {
    return refused(401, "This sign-in has expired. Please sign in again.");
  }
  auto user = context.accounts.findById(pending->userId);
  // A deleted account, a missing second step and a secret that does not decode all end as empty
  // `secretBytes`. Past the check below, `user` is therefore known to be set.
  auto secret = user ? context.accounts.totpSecret(user->id) : std::nullopt;
  auto secretBytes = secret ? fromBase32(*secret) : std::nullopt;
  if (!secretBytes) return refused(401, "This sign-in has expired. Please sign in again.");

  auto keys = signInKeys(user->email, peer);
  if (context.failures.blocked(keys)) return refused(429, FailureLimit::kSentence);
  auto step = matchTotp(*secretBytes, code, unixNow());
  // A correct code whose step was already spent counts as a failure like a wrong one. The mfa
  // token is not used up here, so a mistyped code can be retried until the token expires.
  if (!step || !context.accounts.useTotpStep(user->id, *step)) {
    context.failures.recordFailure(keys);
    return refused(401, "Wrong code. Check your authenticator app and try again.");
  }
  // The token looked unused above, but a parallel request may have claimed it since. Only the
  // request that marks it used gets signed in.
  if (!context.accounts.useOneTimeSecret("mfa", mfaToken)) {
    return refused(401, "This sign-in has expired. Please sign in again.");
  }
  context.failures.clear(keys.front());
  return signedIn(*user);
}

std::string pkceChallenge(const std::string& verifier) { return base64Url(sha256(verifier)); }

bool plausiblePkceValue(const std::string& text) {
  // 43 is the length of a 32-byte SHA-256 digest in unpadded base64url, so a challenge from
  // pkceChallenge() just meets the lower bound.
  if (text.size() < 43 || text.size() > 128) return false;
  for (unsigned char c : text) {
    if (!std::isalnum(c) && c != '-' && c != '.' && c != '_' && c != '~') return false;
  }
  return true;
}

}  // namespace pv::server
