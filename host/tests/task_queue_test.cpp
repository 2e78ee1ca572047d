#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "common/task_queue.h"

namespace pv {
namespace {

// One thread held busy while tasks are queued, so the order they run in is the queue's choice.
TEST(TaskQueue, RunsTheMostUrgentFirstAndWithdrawsByTicket) {
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  std::mutex mutex;
  std::vector<std::string> ran, withdrawn;
  std::promise<void> done;
  {
    TaskQueue queue(1);
    queue.post([open] { open.wait(); });
    auto record = [&](std::string name) {
      return [&, name] {
        std::lock_guard lock(mutex);
        ran.push_back(name);
      };
    };
    auto withdraw = [&](std::string name) {
      return [&, name] { withdrawn.push_back(name); };
    };
    queue.post(record("find"), Urgency::Background, "find-1", withdraw("find"));
    queue.post(record("thumbnail 1"), Urgency::Thumbnails, "thumb-1", withdraw("thumbnail 1"));
    queue.post(record("page 40"), Urgency::Visible, "page-40", withdraw("page 40"));
    queue.post(record("page 41"), Urgency::Visible, "page-41", withdraw("page 41"));
    queue.post(record("page 3"), Urgency::Soon, "page-3", withdraw("page 3"));
    queue.post(record("thumbnail 2"), Urgency::Thumbnails, "thumb-2", withdraw("thumbnail 2"));
    // The reader scrolled away from page 41 and closed the tab that asked for thumbnail 1.
    EXPECT_EQ(queue.cancel({"page-41", "thumb-1", "no-such-ticket"}), 2);
    queue.post([&] { done.set_value(); }, Urgency::Background);
    gate.set_value();
    done.get_future().wait();
  }
  EXPECT_EQ(ran, (std::vector<std::string>{"page 40", "page 3", "thumbnail 2", "find"}));
  EXPECT_EQ(withdrawn, (std::vector<std::string>{"page 41", "thumbnail 1"}));
}

}  // namespace
}  // namespace pv
