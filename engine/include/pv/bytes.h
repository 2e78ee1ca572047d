#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace pv {

using Bytes = std::vector<std::uint8_t>;
// Byte versions are shared between the host's blob store, engine work in flight and responses
// being streamed to the page; once made they never change.
using SharedBytes = std::shared_ptr<const Bytes>;
using ByteView = std::span<const std::uint8_t>;

}  // namespace pv
