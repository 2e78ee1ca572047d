/*
 * Keeps one sign-in token, in the Secret Service when it accepts the item and otherwise in
 * sessionToken_. get(), set() and clear() hold one mutex across their blocking libsecret calls, so
 * they run one after another.
 */
#include "auth/token_store.h"

#include <libsecret/secret.h>
#include <sodium.h>

#include "common/log.h"

namespace pv::auth {
namespace {

// A keychain item is named by service and account; the same pair names the item here.
const SecretSchema kTokenSchema = {
    "com.parvelo.pdf.Credential",
    SECRET_SCHEMA_NONE,
    {
        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// Service and account are the lookup key: changing either leaves tokens stored earlier out of
// reach. The label is only what is displayed for the item.
constexpr const char* kService = "com.parvelo.pdf";
constexpr const char* kAccount = "pv:token";
constexpr const char* kLabel = "Parvelo PDF sign-in";

void logFailure(const char* what, const GError* error) {
  log::warning("token store", std::string(what) + ": " + (error ? error->message : "refused"));
}

bool serviceReachable() {
  g_autoptr(GError) error = nullptr;
  g_autoptr(SecretService) service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  return service != nullptr;
}

}  // namespace

TokenStore::~TokenStore() { forgetSessionToken(); }

// sodium_memzero is not optimised away as a plain memset before the release could be. get(), set()
// and clear() share this state, so callers hold the mutex, except the destructor.
void TokenStore::forgetSessionToken() {
  if (sessionToken_) sodium_memzero(sessionToken_->data(), sessionToken_->size());
  sessionToken_.reset();
}

std::optional<std::string> TokenStore::get() {
  std::lock_guard lock(mutex_);
  // Memory comes first because it is filled only after a failed store write, when the store may
  // still hold an older token.
  if (sessionToken_) return sessionToken_;
  g_autoptr(GError) error = nullptr;
  gchar* secret = secret_password_lookup_sync(&kTokenSchema, nullptr, &error, "service", kService,
                                              "account", kAccount, nullptr);
  if (!secret) {
    // Null without an error means that no such item exists, which is not logged.
    if (error) logFailure("reading the credential store", error);
    return std::nullopt;
  }
  std::string token = secret;
  secret_password_free(secret);
  return token;
}

TokenStore::Kept TokenStore::set(const std::string& token) {
  std::lock_guard lock(mutex_);
  // Done before the write, so that after a success no old copy in memory hides the stored token
  // from get().
  forgetSessionToken();
  g_autoptr(GError) error = nullptr;
  if (secret_password_store_sync(&kTokenSchema, SECRET_COLLECTION_DEFAULT, kLabel, token.c_str(),
                                 nullptr, &error, "service", kService, "account", kAccount,
                                 nullptr)) {
    return Kept::CredentialStore;
  }
  logFailure("writing the credential store; keeping the token for this run only", error);
  sessionToken_ = token;
  return Kept::Session;
}

bool TokenStore::clear(std::string* cause) {
  std::lock_guard lock(mutex_);
  forgetSessionToken();
  g_autoptr(GError) error = nullptr;
  // The result is not used, as it is also false when nothing matched; only the error tells a
  // failure.
  secret_password_clear_sync(&kTokenSchema, nullptr, &error, "service", kService, "account",
                             kAccount, nullptr);
  // With no secret service there is nothing stored to remove.
  if (error && serviceReachable()) {
    *cause = std::string("removing the token from the credential store: ") + error->message;
    return false;
  }
  return true;
}

}  // namespace pv::auth
