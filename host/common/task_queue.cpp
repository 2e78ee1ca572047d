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
    tasks_[static_cast<std::size_t>(level)].push_back({std::move(task), std::move(ticket), std::move(withdrawn)});
  }
  wake_.notify_one();
}

int TaskQueue::cancel(const std::vector<std::string>& tickets) {
  std::vector<Task> removed;
  {
    std::lock_guard lock(mutex_);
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
  return static_cast<int>(removed.size());
}

bool TaskQueue::empty() const {
  return std::all_of(tasks_.begin(), tasks_.end(), [](const auto& level) { return level.empty(); });
}

void TaskQueue::run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !empty(); });
      if (empty()) return;
      for (auto& level : tasks_) {
        if (level.empty()) continue;
        task = std::move(level.front().run);
        level.pop_front();
        break;
      }
    }
    task();
  }
}

}  // namespace pv
