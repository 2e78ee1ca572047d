#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pv::files {

// Reads a whole regular file; nothing for a missing file, a folder or no permission. The
// failure's cause goes to `cause` when given.
std::optional<std::vector<std::uint8_t>> readAll(const std::filesystem::path& path,
                                                 std::string* cause = nullptr);

// Replaces `path` with `data` so that readers see either the old file or the complete new one:
// the bytes go to a new temporary file of a unique name in the same folder (created exclusively,
// never through a link), are flushed, and are renamed over the target. On failure the previous
// file is untouched, no temporary file is left, and the reason goes to `cause` when given.
//
// An existing file keeps its permission bits; a new one gets the ones the user's umask allows.
// No folder is created, and a target that exists but is not a regular file is refused.
//
// A symbolic link keeps pointing where it did and the file it names is replaced, as an editor
// saving through a link does; but a link that the kernel itself would refuse to follow when
// opening (in a sticky, world-writable folder such as /tmp, owned neither by us nor by the
// folder's owner) is refused, so that a planted link cannot redirect the write.
bool replaceAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                       std::string* cause = nullptr);

// Like replaceAtomically for a file of our own (state, not the user's documents): a link at
// `path` is replaced by the file instead of followed, and a new file gets `mode`.
bool replaceOwnFile(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                    mode_t mode, std::string* cause = nullptr);

}  // namespace pv::files
