#pragma once

#include <httplib.h>

#include <string>

#include "auth/accounts.h"
#include "auth/rate_limit.h"
#include "config.h"
#include "files/file_area.h"
#include "store/store.h"

namespace pv::server {

// What every route family gets when it registers: the two listeners, the store, the command-line
// settings, the data folder and the accounts. A family registers with one function,
// `void addXxxRoutes(ServerContext&)`, listed in routes.cpp; it adds its tables through
// `store.migrate("xxx", …)` there. API paths start with kApiPrefix; web pages sit at the root
// of the same origin.
struct ServerContext {
  httplib::Server& api;
  httplib::Server& storage;  // the object-storage listener that serves signed download links
  Store& store;
  const ServerConfig& config;
  const FileArea& files;
  Accounts& accounts;
  FailureLimit& failures;
  // "http://host:port" of each listener as clients reach it; known once both are bound.
  std::string apiOrigin;
  std::string storageOrigin;
};

inline constexpr const char* kApiPrefix = "/api";

// Registers every route family; defined in routes.cpp.
void addAllRoutes(ServerContext& context);

}  // namespace pv::server
