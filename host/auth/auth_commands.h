#pragma once

#include "auth/auth_loopback.h"
#include "auth/token_store.h"
#include "commands/command_set.h"

namespace pv::auth {

// start_auth_loopback → the port of a new sign-in listener.
void addAuthLoopbackCommand(CommandSet& set, AuthLoopbacks& listeners);

// token_store_get → the session token or null; token_store_set {token} → {kept:
// "credential-store" | "session"}; token_store_clear → null.
void addTokenStoreCommands(CommandSet& set, TokenStore& store);

}  // namespace pv::auth
