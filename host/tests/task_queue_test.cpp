#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "commands/blob_store.h"
#include "commands/command_set.h"
#include "common/task_queue.h"
#include "engine_service/engine_commands.h"
#include "pdf_fixtures.h"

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

// A page the reader scrolled away from stops drawing in the engine, not only in the queue. The
// endless page could otherwise only end at the render's time limit, as a timeout.
TEST(TaskQueue, CancelStopsARenderAlreadyRunning) {
  CommandSet commands;
  BlobStore blobs;
  engine_service::addEngineCommands(commands, blobs, [](const std::string&, const nlohmann::json&) {});
  auto open = [&](Bytes pdf) {
    const auto id = blobs.put(std::move(pdf)).id;
    return callNow(commands, "renderer_open", {{{"id", id}}, nullptr}).value["handle"];
  };
  const auto endless = open(test::nestedFormsPdf(16, 8));
  const auto plain = open(test::makePdf(1));
  ASSERT_TRUE(endless.is_number() && plain.is_number());

  TaskQueue queue(1);
  std::promise<Reply> answered;
  auto reply = answered.get_future();
  std::promise<void> started;
  queue.post(
      [&] {
        started.set_value();
        answered.set_value(callNow(commands, "renderer_render",
                                   {{{"handle", endless}, {"page", 0}, {"width", 800}},
                                    nullptr}));
      },
      Urgency::Visible, "page-1");
  started.get_future().wait();
  EXPECT_EQ(queue.cancel({"page-1"}), 1);
  const Reply stopped = reply.get();
  EXPECT_EQ(stopped.errorKind, "cancelled") << stopped.message;

  // The worker is free again and draws the next page as usual.
  std::promise<Reply> next;
  queue.post([&] {
    next.set_value(callNow(commands, "renderer_render",
                           {{{"handle", plain}, {"page", 0}, {"width", 100}},
                            nullptr}));
  }, Urgency::Visible, "page-2");
  EXPECT_EQ(next.get_future().get().kind, Reply::Kind::Bytes);
}

}  // namespace
}  // namespace pv
