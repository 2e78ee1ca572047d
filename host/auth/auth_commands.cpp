#include "auth/auth_commands.h"

namespace pv::auth {

void addAuthLoopbackCommand(CommandSet& set, AuthLoopbacks& listeners) {
  set.add({"start_auth_loopback", {}, RunOn::Main, answerNow([&listeners](const Request&) {
             std::string cause;
             auto port = listeners.start(&cause);
             if (!port) return Reply::error("Could not start sign-in. Please try again.", cause);
             return Reply::json(*port);
           })});
}

void addTokenStoreCommands(CommandSet& set, TokenStore& store) {
  // The credential store may take a moment (or ask the user to unlock it): off the main thread,
  // and one call after another so a clear cannot overtake the set before it.
  set.add({"token_store_get", {}, RunOn::Files, answerNow([&store](const Request&) {
             auto token = store.get();
             return token ? Reply::json(*token) : Reply::null();
           })});
  set.add({"token_store_set", {{"token", ArgType::String}}, RunOn::Files,
           answerNow([&store](const Request& request) {
             const auto kept = store.set(request.args["token"].get_ref<const std::string&>());
             return Reply::json(
                 {{"kept", kept == TokenStore::Kept::CredentialStore ? "credential-store"
                                                                      : "session"}});
           })});
  set.add({"token_store_clear", {}, RunOn::Files, answerNow([&store](const Request&) {
             std::string cause;
             if (!store.clear(&cause)) {
               return Reply::error("Could not remove the saved sign-in.", cause);
             }
             return Reply::null();
           })});
}

}  // namespace pv::auth
