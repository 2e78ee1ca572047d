#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace pv {

// A request, from another thread, that engine work already under way stop early: a page render
// the reader scrolled away from, or one of a tab just closed. Whoever runs the work raises the
// flag; the work watches the flag of the StopScope it runs in. Thread-safe.
class StopFlag {
 public:
  // Raises the flag and calls every watcher once. Later watchers are called as they start.
  void raise();
  bool raised() const;

 private:
  friend class StopWatch;
  std::uint64_t watch(std::function<void()> onRaise);
  void unwatch(std::uint64_t id);

  mutable std::mutex mutex_;
  bool raised_ = false;
  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, std::function<void()>> watchers_;
};

// Makes `flag` the one the engine work on the calling thread watches, until the scope ends.
// Scopes nest; the innermost one counts.
class StopScope {
 public:
  explicit StopScope(std::shared_ptr<StopFlag> flag);
  ~StopScope();
  StopScope(const StopScope&) = delete;
  StopScope& operator=(const StopScope&) = delete;

  // The calling thread's flag, or null outside any scope.
  static std::shared_ptr<StopFlag> current();

 private:
  std::shared_ptr<StopFlag> previous_;
};

// Calls `onRaise` when the calling thread's flag (if any) is raised, at once if it already is,
// until the watch is destroyed; once the destructor returns, `onRaise` is not running and never
// will. `onRaise` runs on the raising thread under the flag's lock: short, and no watching.
class StopWatch {
 public:
  explicit StopWatch(std::function<void()> onRaise);
  ~StopWatch();
  StopWatch(const StopWatch&) = delete;
  StopWatch& operator=(const StopWatch&) = delete;

 private:
  std::shared_ptr<StopFlag> flag_;
  std::uint64_t id_ = 0;
};

}  // namespace pv
