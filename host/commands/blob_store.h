#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "common/bytes.h"

namespace pv {

// Every PDF version the page works on lives here as an immutable blob; the page holds only its
// id. A blob stays alive while the page holds it or a command still uses it. Thread-safe.
class BlobStore {
 public:
  struct Handle {
    std::uint64_t id;
    std::size_t size;
  };

  Handle put(SharedBytes bytes);
  Handle put(Bytes bytes);
  // Nothing for an id that was never issued or has been released.
  SharedBytes get(std::uint64_t id) const;
  // Drops the page's hold; unknown ids are ignored so a double release is harmless.
  void release(std::uint64_t id);
  // Drops every hold at once: for a new page, which holds none of the old page's ids.
  void releaseAll();
  std::size_t count() const;

 private:
  mutable std::mutex mutex_;
  std::uint64_t nextId_ = 1;
  std::unordered_map<std::uint64_t, SharedBytes> blobs_;
};

}  // namespace pv
