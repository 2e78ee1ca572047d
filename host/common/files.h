#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "common/bytes.h"

namespace pv::files {

// Reads a whole regular file; nothing for a missing file, a folder or no permission. The
// failure's cause goes to `cause` when given.
std::optional<Bytes> readAll(const std::filesystem::path& path, std::string* cause = nullptr);

// Replaces `path` with `data` so that readers see either the old file or the complete new one:
// the bytes go to a temporary file in the same folder, are flushed, and are renamed over the
// target. On failure the previous file is untouched and no temporary file is left. An existing
// file keeps its permissions; a symbolic link keeps pointing at the file it named. No folder is
// created.
bool replaceAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                       std::string* cause = nullptr);

// Like replaceAtomically for a file of our own (state, not the user's documents): a link at
// `path` is replaced by the file instead of followed, and a new file gets `mode`.
bool replaceOwnFile(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                    mode_t mode, std::string* cause = nullptr);

}  // namespace pv::files
