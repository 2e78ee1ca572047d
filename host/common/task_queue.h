#pragma once

#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pv/stop.h"

namespace pv {

// How urgent a task is: the lower, the sooner it runs. Tasks of one urgency run in the order
// posted.
enum class Urgency : int {
  Visible = 0,     // what the reader is looking at now
  Soon = 1,        // near the view, and the work the user just asked for
  Thumbnails = 2,  // the pages pane
  Background = 3,  // find, text, anything that may wait
};
inline constexpr int kUrgencyLevels = 4;

// Background threads that take tasks most urgent first. With one thread the tasks run one after
// another (file commands: a long read or write never stalls the window, and writes cannot
// interleave); with several they run side by side (engine work).
class TaskQueue {
 public:
  explicit TaskQueue(unsigned threads = 1);
  ~TaskQueue();
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  // Queues `task`. A task with a `ticket` can be withdrawn while it waits: `withdrawn` then runs
  // instead of it, on the caller of cancel(). Once running, it runs in a StopScope (pv/stop.h)
  // whose flag cancel() raises, so the engine work inside it stops early.
  void post(std::function<void()> task, Urgency urgency = Urgency::Soon, std::string ticket = {},
            std::function<void()> withdrawn = {});

  // Withdraws the waiting tasks with these tickets and asks the running ones to stop; returns
  // how many tasks it reached.
  int cancel(const std::vector<std::string>& tickets);

 private:
  struct Task {
    std::function<void()> run;
    std::string ticket;
    std::function<void()> withdrawn;
    std::shared_ptr<StopFlag> stop;  // with a ticket only
  };
  void run();
  bool empty() const;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::array<std::deque<Task>, kUrgencyLevels> tasks_;
  std::multimap<std::string, std::shared_ptr<StopFlag>> running_;  // by ticket
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace pv
