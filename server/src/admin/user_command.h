#pragma once

#include <string>
#include <vector>

namespace pv::server {

// `pvserver user add|mfa|passwd EMAIL [--name N] [--data DIR]`: account administration from the
// shell. Passwords are asked for on a terminal, or read as one line from standard input when it
// is not one. Answers the exit status; sentences for the person go to standard error.
int runUserCommand(const std::vector<std::string>& args);

}  // namespace pv::server
