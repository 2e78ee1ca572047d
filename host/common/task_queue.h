#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pv {

// Background threads that take tasks in the order posted. With one thread the tasks run one
// after another (file commands: a long read or write never stalls the window, and writes cannot
// interleave); with several they run side by side (engine work).
class TaskQueue {
 public:
  explicit TaskQueue(unsigned threads = 1);
  ~TaskQueue();
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  void post(std::function<void()> task);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace pv
