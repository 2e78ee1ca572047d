/*
 * Passes a stop request to work on a thread: a scope makes a flag current there and restores the
 * previous one when it ends, and a watch built inside it keeps a callback registered with that
 * flag.
 */
#include "pv/stop.h"

#include <utility>

namespace pv {
namespace {

thread_local std::shared_ptr<StopFlag> currentFlag;

}  // namespace

void StopFlag::raise() {
  std::lock_guard lock(mutex_);
  if (raised_) return;
  raised_ = true;
  // Callbacks run with the lock held, so an unwatch from another thread waits until they are done.
  for (auto& [id, onRaise] : watchers_) onRaise();
}

bool StopFlag::raised() const {
  std::lock_guard lock(mutex_);
  return raised_;
}

std::uint64_t StopFlag::watch(std::function<void()> onRaise) {
  std::lock_guard lock(mutex_);
  // Raising runs the callbacks only once, so one that arrives later is run here.
  if (raised_) onRaise();
  const std::uint64_t id = nextId_++;
  watchers_.emplace(id, std::move(onRaise));
  return id;
}

void StopFlag::unwatch(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  watchers_.erase(id);
}

StopScope::StopScope(std::shared_ptr<StopFlag> flag) : previous_(std::move(currentFlag)) {
  currentFlag = std::move(flag);
}

StopScope::~StopScope() { currentFlag = std::move(previous_); }

std::shared_ptr<StopFlag> StopScope::current() { return currentFlag; }

StopWatch::StopWatch(std::function<void()> onRaise) : flag_(StopScope::current()) {
  if (flag_) id_ = flag_->watch(std::move(onRaise));
}

StopWatch::~StopWatch() {
  if (flag_) flag_->unwatch(id_);
}

}  // namespace pv
