/*
 * Runs posted functions on worker threads that share one mutex, a queue per urgency level and a
 * map of the running tickets. post() fills a queue and wakes a worker, run() takes from the first
 * level that has work, and cancel() reaches a ticketed task in whichever of the two places it is.
 * Destruction lets the workers empty the queues before it joins them.
 */
#include "common/task_queue.h"

#include <algorithm>

namespace pv {

TaskQueue::TaskQueue(unsigned threads) {
  for (unsigned i = 0; i < std::max(1u, threads); ++i) threads_.emplace_back([this] { run(); });
}

TaskQueue::~TaskQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void TaskQueue::post(std::function<void()> task, Urgency urgency, std::string ticket,
                     std::function<void()> withdrawn) {
  const int level = std::clamp(static_cast<int>(urgency), 0, kUrgencyLevels - 1);
  {
    std::lock_guard lock(mutex_);
    auto stop = ticket.empty() ? nullptr : std::make_shared<StopFlag>();
    tasks_[static_cast<std::size_t>(level)].push_back(
        {std::move(task), std::move(ticket), std::move(withdrawn), std::move(stop)});
  }
  wake_.notify_one();
}

int TaskQueue::cancel(const std::vector<std::string>& tickets) {
  // Withdrawn tasks are collected here so that their callbacks run after the lock is released; a
  // callback that calls post() or cancel() would otherwise deadlock on mutex_.
  std::vector<Task> removed;
  int stopped = 0;
  {
    std::lock_guard lock(mutex_);
    for (const auto& ticket : tickets) {
      if (ticket.empty()) continue;
      // Running tasks may share a ticket, so the flag of each one is raised and counted.
      const auto [first, last] = running_.equal_range(ticket);
      for (auto it = first; it != last; ++it, ++stopped) it->second->raise();
    }
    for (auto& level : tasks_) {
      for (auto it = level.begin(); it != level.end();) {
        if (!it->ticket.empty() && std::find(tickets.begin(), tickets.end(), it->ticket) != tickets.end()) {
          removed.push_back(std::move(*it));
          it = level.erase(it);
        } else {
          ++it;
        }
      }
    }
  }
  for (auto& task : removed) {
    if (task.withdrawn) task.withdrawn();
  }
  return static_cast<int>(removed.size()) + stopped;
}

bool TaskQueue::empty() const {
  return std::all_of(tasks_.begin(), tasks_.end(), [](const auto& level) { return level.empty(); });
}

void TaskQueue::run() {
  for (;;) {
    Task task;
    std::multimap<std::string, std::shared_ptr<StopFlag>>::iterator running;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !empty(); });
      // Only true when stopping, so tasks still waiting at destruction run first.
      if (empty()) return;
      for (auto& level : tasks_) {
        if (level.empty()) continue;
        task = std::move(level.front());
        level.pop_front();
        break;
      }
      // Entered under the same lock that took the task off its queue, so cancel() cannot miss it
      // in between.
      if (task.stop) running = running_.emplace(task.ticket, task.stop);
    }
    {
      // A task without a ticket runs with no flag: nothing can stop it.
      const StopScope scope(task.stop);
      task.run();
    }
    if (!task.stop) continue;
    std::lock_guard lock(mutex_);
    // Erasing by key would also drop other running tasks with the same ticket.
    running_.erase(running);
  }
}

}  // namespace pv
