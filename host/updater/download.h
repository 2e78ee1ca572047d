#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/bytes.h"

namespace pv::updater {

// Bytes received so far and the announced length (0 when the server announces none).
using ProgressFn = std::function<void(std::uint64_t downloaded, std::uint64_t total)>;

// GETs `url` into memory, following redirects, and answers the body of a 2xx answer. A body
// longer than `maxBytes` is abandoned. Progress is reported as data arrives (every few tens of
// kilobytes, and once at the end). Nothing, with the reason in `cause`, on any failure.
std::optional<Bytes> download(const std::string& url, std::uint64_t maxBytes,
                              const ProgressFn& onProgress = nullptr,
                              std::string* cause = nullptr);

}  // namespace pv::updater
