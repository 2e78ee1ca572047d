/*
 * Starts the process and turns its first argument into one of three paths: help, the `user`
 * command, or the server, which is also the default. The cryptography library is started before
 * any of them, and the result of the chosen path becomes the exit code.
 */
#include <sodium.h>

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "admin/user_command.h"
#include "config.h"
#include "http/app.h"
#include "log.h"

namespace {

// Returns the exit code for a bad command line, so callers can return it directly; the help path
// ignores it and exits 0.
int usage() {
  std::cerr << "usage: pvserver [serve] [--listen HOST:PORT] [--storage-listen HOST:PORT]\n"
               "                [--data DIR] [--max-upload SIZE] [--workers N]\n"
               "       pvserver user add|passwd|mfa EMAIL [--name NAME] [--data DIR]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // libsodium returns 1 when it was already started, so only a negative result is a failure.
  if (sodium_init() < 0) {
    std::cerr << "pvserver: the cryptography library could not start.\n";
    return 1;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
      usage();
      return 0;
    }
    if (!args.empty() && args[0] == "user") {
      return pv::server::runUserCommand({args.begin() + 1, args.end()});
    }
    // The word is optional; dropping it leaves only options for the parser.
    if (!args.empty() && args[0] == "serve") args.erase(args.begin());
    pv::server::ServerConfig config;
    // Only option errors lead to the usage text. An std::invalid_argument thrown by serve() itself
    // goes to the outer handler and the log.
    try {
      config = pv::server::parseServeOptions(args);
    } catch (const std::invalid_argument& e) {
      std::cerr << "pvserver: " << e.what() << "\n";
      return usage();
    }
    return pv::server::serve(config);
  } catch (const std::exception& e) {
    pv::server::log::error("pvserver", e.what());
    return 1;
  }
}
