#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace pv {

using Bytes = std::vector<std::uint8_t>;
// Byte versions are shared between the blob store, commands in flight and responses being
// streamed to the page; once made they never change.
using SharedBytes = std::shared_ptr<const Bytes>;

}  // namespace pv
