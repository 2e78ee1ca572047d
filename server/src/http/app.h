#pragma once

#include "config.h"

namespace pv::server {

// Runs `pvserver serve`: opens the data folder and the database, binds both listeners, prints
// the ready line on standard output and serves until SIGINT or SIGTERM. Answers the exit status.
int serve(const ServerConfig& config);

}  // namespace pv::server
