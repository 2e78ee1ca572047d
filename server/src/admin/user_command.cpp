/*
 * Carries out account administration from the command line: it reads the options, opens the
 * database in the data folder, then adds an account, changes a password or switches the second
 * step on or off. Options are parsed in full before the database is opened, so a mistyped one
 * changes nothing. Messages go to standard error, which leaves standard output to the
 * authenticator address. The exit status is 0 when done, 1 when refused and 2 for wrong usage.
 */
#include "admin/user_command.h"

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <optional>

#include "auth/accounts.h"
#include "auth/passwords.h"
#include "auth/totp.h"
#include "config.h"
#include "files/file_area.h"

namespace pv::server {
namespace {

// One line from standard input, without its line end; without echo when it is a terminal.
std::optional<std::string> readSecretLine(const char* prompt) {
  bool terminal = ::isatty(STDIN_FILENO);
  termios saved{};
  if (terminal) {
    std::fprintf(stderr, "%s", prompt);
    std::fflush(stderr);
    // The old settings are kept so they can be put back; clearing ECHO alone leaves line editing
    // as it was.
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  // Fails only at the end of input with nothing read; a last line without a newline still counts.
  bool got = static_cast<bool>(std::getline(std::cin, line));
  if (terminal) {
    // Runs before the check of the read, so the terminal gets its echo back even when no line
    // came. The newline stands in for the Enter that was not shown.
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fprintf(stderr, "\n");
  }
  if (!got) return std::nullopt;
  // Input piped from a file with CRLF line ends would otherwise carry the \r into the password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<std::string> readNewPassword() {
  auto password = readSecretLine("New password: ");
  if (!password) {
    std::cerr << "pvserver: no password was given.\n";
    return std::nullopt;
  }
  if (password->size() < kMinPasswordLength) {
    std::cerr << "pvserver: the password needs at least " << kMinPasswordLength
              << " characters.\n";
    return std::nullopt;
  }
  // Typing blind calls for a repeat; piped input holds just the one line, and a second read would
  // find nothing.
  if (::isatty(STDIN_FILENO)) {
    auto again = readSecretLine("Once more: ");
    // End of input at the repeat counts as a difference too.
    if (!again || *again != *password) {
      std::cerr << "pvserver: the two passwords differ.\n";
      return std::nullopt;
    }
  }
  return password;
}

int usage() {
  std::cerr << "usage: pvserver user add EMAIL [--name NAME] [--data DIR]\n"
               "       pvserver user passwd EMAIL [--data DIR]\n"
               "       pvserver user mfa EMAIL [--off] [--data DIR]\n";
  return 2;
}

// Gives the user a fresh second-step secret and answers the address an authenticator reads.
std::string newTotpUri(Accounts& accounts, const User& user) {
  // 20 bytes are 160 bits, which makes 32 Base32 characters of 5 bits each.
  std::string secret(20, '\0');
  randombytes_buf(secret.data(), secret.size());
  std::string encoded = base32(secret);
  // Stores the same Base32 text that goes into the address. It replaces an earlier secret, so an
  // authenticator set up before stops matching.
  accounts.setTotpSecret(user.id, encoded);
  return otpauthUri(user.email, encoded);
}

}  // namespace

int runUserCommand(const std::vector<std::string>& args) {
  if (args.size() < 2) return usage();
  const std::string& action = args[0];
  const std::string& email = args[1];
  std::string name;
  bool off = false;
  std::filesystem::path dataDir = defaultDataDir();
  for (std::size_t i = 2; i < args.size(); ++i) {
    // Needs a value after it: a trailing --name falls through to the usage text. The ++i steps
    // over the value so that it is not read as an option.
    if (args[i] == "--name" && i + 1 < args.size()) {
      name = args[++i];
    } else if (args[i] == "--data" && i + 1 < args.size()) {
      dataDir = std::filesystem::absolute(args[++i]);
    } else if (args[i] == "--off" && action == "mfa") {
      off = true;
    } else {
      return usage();
    }
  }

  FileArea files(dataDir);
  // Accounts keeps a reference to the store, so the store has to be declared first and outlive it.
  auto store = openSqliteStore(files.databasePath().string());
  Accounts accounts(*store, files.secretKey("second-step-seal"));

  if (action == "add") {
    if (!plausibleEmail(normalisedEmail(email))) {
      std::cerr << "pvserver: " << email << " is not an e-mail address.\n";
      return 1;
    }
    // Asked before the password, so nobody types one for an address that is taken.
    if (accounts.findByEmail(email)) {
      std::cerr << "pvserver: an account with " << email << " exists already.\n";
      return 1;
    }
    auto password = readNewPassword();
    if (!password) return 1;
    // Another process may have added the address while the password was typed; the insert itself
    // decides.
    if (!accounts.createUser(email, name, *password)) {
      std::cerr << "pvserver: an account with " << email << " exists already.\n";
      return 1;
    }
    std::cerr << "pvserver: created the account " << normalisedEmail(email) << ".\n";
    return 0;
  }

  // The remaining actions work on an existing account, so an unknown address is reported before an
  // unknown action is.
  auto user = accounts.findByEmail(email);
  if (!user) {
    std::cerr << "pvserver: there is no account with " << email << ".\n";
    return 1;
  }
  if (action == "passwd") {
    auto password = readNewPassword();
    if (!password) return 1;
    accounts.setPassword(user->id, *password);
    std::cerr << "pvserver: changed the password of " << user->email << ".\n";
    return 0;
  }
  if (action == "mfa") {
    if (off) {
      // An empty optional clears the stored secret, which is what switches the second step off.
      accounts.setTotpSecret(user->id, std::nullopt);
      std::cerr << "pvserver: " << user->email << " signs in without a second step now.\n";
      return 0;
    }
    // The address contains the secret itself. It stands alone on standard output, so it can be
    // piped into a tool that draws a QR code.
    std::cout << newTotpUri(accounts, *user) << "\n";
    std::cerr << "pvserver: add this to an authenticator app; " << user->email
              << " needs its 6-digit code from now on.\n";
    return 0;
  }
  return usage();
}

}  // namespace pv::server
