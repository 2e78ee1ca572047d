/*
 * Keeps shared byte buffers under increasing ids, with each access to the map under one lock.
 * Callers get a shared pointer, so releasing an id never frees bytes still in use.
 */
#include "commands/blob_store.h"

namespace pv {

BlobStore::Handle BlobStore::put(SharedBytes bytes) {
  std::lock_guard lock(mutex_);
  const auto id = nextId_++;
  // Read before the move below empties the pointer.
  const auto size = bytes->size();
  blobs_.emplace(id, std::move(bytes));
  return {id, size};
}

BlobStore::Handle BlobStore::put(Bytes bytes) {
  return put(std::make_shared<const Bytes>(std::move(bytes)));
}

SharedBytes BlobStore::get(std::uint64_t id) const {
  std::lock_guard lock(mutex_);
  auto it = blobs_.find(id);
  return it == blobs_.end() ? nullptr : it->second;
}

void BlobStore::release(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  blobs_.erase(id);
}

void BlobStore::releaseAll() {
  std::lock_guard lock(mutex_);
  blobs_.clear();
}

std::size_t BlobStore::count() const {
  std::lock_guard lock(mutex_);
  return blobs_.size();
}

}  // namespace pv
