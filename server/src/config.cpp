/*
 * Turns the server's command-line arguments into a ServerConfig. parseServeOptions() fills in the
 * computed defaults first, then walks the arguments in order, so a repeated option keeps its last
 * value. The small parsers return nothing for bad text, and parseServeOptions() turns that into a
 * std::invalid_argument with a sentence for the person.
 */
#include "config.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace pv::server {
namespace {

// Accepts text only if the whole of it is a number that fits T. std::from_chars skips no blanks
// and takes no plus sign, so " 5", "+5" and "5x" all give nothing.
template <typename T>
std::optional<T> parseNumber(std::string_view text) {
  T value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::filesystem::path defaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::filesystem::path base;
  // A relative XDG_DATA_HOME is ignored, as if it were unset; without a usable HOME the path
  // starts at the current directory.
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home && *home ? home : ".") / ".local" / "share";
  }
  return base / "parvelo-pdf-server";
}

std::optional<ListenAddress> parseListenAddress(const std::string& text) {
  // The last colon separates the port, since an IPv6 host has colons of its own: "[::1]:8787"
  // gives host "::1", without its brackets, and port 8787.
  auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  auto port = parseNumber<int>(std::string_view(text).substr(colon + 1));
  if (!port || *port < 0 || *port > 65535) return std::nullopt;
  std::string host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  return ListenAddress{host, *port};
}

std::optional<std::uint64_t> parseByteSize(const std::string& text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t unit = 1;
  std::string_view digits = text;
  switch (text.back()) {
    case 'K': case 'k': unit = 1024; break;
    case 'M': case 'm': unit = 1024 * 1024; break;
    case 'G': case 'g': unit = 1024 * 1024 * 1024; break;
    default: break;
  }
  if (unit != 1) digits.remove_suffix(1);
  auto value = parseNumber<std::uint64_t>(digits);
  // Dividing the maximum by the unit tests for overflow before the multiplication can wrap. "200M"
  // passes and gives 200 * 1048576 = 209715200; zero is refused.
  if (!value || *value == 0 || *value > UINT64_MAX / unit) return std::nullopt;
  return *value * unit;
}

ServerConfig parseServeOptions(const std::vector<std::string>& args) {
  ServerConfig config;
  config.dataDir = defaultDataDir();
  // hardware_concurrency() may return 0 when the count is unknown, hence the floor of one worker.
  config.workers = std::max(1u, std::thread::hardware_concurrency());
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    // Each call moves `i` on to the value, so a branch must call this exactly once or it would
    // swallow the next option. `option` stays bound to its own element, so messages still name the
    // right one.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(option + " needs a value.");
      return args[++i];
    };
    if (option == "--listen" || option == "--storage-listen") {
      auto address = parseListenAddress(value());
      if (!address) throw std::invalid_argument(option + " takes HOST:PORT, such as 127.0.0.1:8787.");
      (option == "--listen" ? config.listen : config.storageListen) = *address;
    } else if (option == "--data") {
      // Made absolute against the current directory at startup, so a later change of directory
      // does not move the data.
      config.dataDir = std::filesystem::absolute(value());
    } else if (option == "--max-upload") {
      auto bytes = parseByteSize(value());
      if (!bytes) throw std::invalid_argument("--max-upload takes a size, such as 200M.");
      config.maxUpload = *bytes;
    } else if (option == "--workers") {
      auto count = parseNumber<unsigned>(value());
      if (!count || *count == 0 || *count > 256) {
        throw std::invalid_argument("--workers takes a number from 1 to 256.");
      }
      config.workers = *count;
    } else if (option == "--download-link-seconds" || option == "--sign-in-code-seconds") {
      auto seconds = parseNumber<int>(value());
      if (!seconds || *seconds < 1 || *seconds > 24 * 3600) {
        throw std::invalid_argument(option + " takes a whole number of seconds.");
      }
      (option == "--download-link-seconds" ? config.downloadLinkSeconds
                                           : config.signInCodeSeconds) = *seconds;
    } else {
      throw std::invalid_argument("Unknown option " + option + ".");
    }
  }
  return config;
}

}  // namespace pv::server
