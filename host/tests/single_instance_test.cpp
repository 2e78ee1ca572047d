#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "single_instance.h"
#include "test_support.h"

namespace pv {
namespace {

class SingleInstance : public ::testing::Test {
 protected:
  test::TempFolder runtime_;
  test::ScopedEnv env_{"XDG_RUNTIME_DIR", runtime_.path().string()};

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<LaunchRequest> received_;

  void serve(InstanceServer& server) {
    server.start([this](LaunchRequest request) {
      std::lock_guard lock(mutex_);
      received_.push_back(std::move(request));
      arrived_.notify_all();
    });
  }
};

TEST_F(SingleInstance, SecondLaunchHandsItsArgumentsToTheFirst) {
  auto first = claimSingleInstance("com.test.pdf", {{"prog"}, "/"}, runtime_.path());
  ASSERT_FALSE(first.handedOver);
  ASSERT_TRUE(first.server);
  serve(*first.server);

  // File names are bytes, not text: an invalid UTF-8 name must arrive unchanged.
  const LaunchRequest second{{"prog", "a.pdf", "caf\xe9.pdf", ""}, "/home/x/docs"};
  auto claim = claimSingleInstance("com.test.pdf", second, runtime_.path());
  EXPECT_TRUE(claim.handedOver);
  EXPECT_FALSE(claim.server);

  std::unique_lock lock(mutex_);
  ASSERT_TRUE(arrived_.wait_for(lock, std::chrono::seconds(5), [&] { return !received_.empty(); }));
  EXPECT_EQ(received_[0].arguments, second.arguments);
  EXPECT_EQ(received_[0].workingDirectory, second.workingDirectory);
}

TEST_F(SingleInstance, NextLaunchAfterTheFirstEndedRunsAsTheInstance) {
  {
    auto first = claimSingleInstance("com.test.pdf", {{"prog"}, "/"}, runtime_.path());
    ASSERT_TRUE(first.server);
  }
  // A socket file left behind by an instance that died must not hold up the next one.
  test::writeText(runtime_ / "com.test.pdf.sock", "");
  auto next = claimSingleInstance("com.test.pdf", {{"prog"}, "/"}, runtime_.path());
  EXPECT_FALSE(next.handedOver);
  EXPECT_TRUE(next.server);
}

}  // namespace
}  // namespace pv
