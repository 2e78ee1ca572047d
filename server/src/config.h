#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pv::server {

// A listening address as given on the command line, "HOST:PORT"; port 0 asks for a free one.
struct ListenAddress {
  std::string host;
  int port = 0;
};

// Everything `pvserver serve` is told on its command line.
struct ServerConfig {
  ListenAddress listen{"127.0.0.1", 8787};
  ListenAddress storageListen{"127.0.0.1", 8788};
  std::filesystem::path dataDir;
  std::uint64_t maxUpload = 200ull * 1024 * 1024;
  unsigned workers = 1;
  // How long a drive download link stays valid; tests shorten it to see links expire.
  int downloadLinkSeconds = 300;
  // How long a browser sign-in code may wait for its exchange; tests shorten it likewise.
  int signInCodeSeconds = 60;
};

// The data folder used when none is given: $XDG_DATA_HOME/parvelo-pdf-server, where
// XDG_DATA_HOME defaults to ~/.local/share.
std::filesystem::path defaultDataDir();

// Reads the options of `pvserver serve`. Throws std::invalid_argument with a sentence for the
// person at the shell when an option is unknown or its value does not read.
ServerConfig parseServeOptions(const std::vector<std::string>& args);

// "HOST:PORT" to an address; nothing when it does not read.
std::optional<ListenAddress> parseListenAddress(const std::string& text);

// "1048576", "512K", "200M", "2G" to bytes; nothing when it does not read.
std::optional<std::uint64_t> parseByteSize(const std::string& text);

}  // namespace pv::server
