/*
 * Checks the two ends of a conversion job's life against a real SQLite file: removal after expiry,
 * and resumption after a crash. Each test builds its own JobQueue on the fixture's store and polls
 * it until the job reaches the awaited state or two minutes pass.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "convert/job_queue.h"
#include "files/file_area.h"
#include "store/store.h"
#include "test_pdfs.h"

namespace pv::server {
namespace {

using namespace std::chrono_literals;

// A fresh folder and database per test. The queue is a local of the test body, so it is destroyed
// before TearDown() closes the store it refers to.
class JobQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pvserver-jobs-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    store_ = openSqliteStore((folder_ / "test.db").string());
    JobQueue::migrate(*store_);
  }
  void TearDown() override {
    // Closes the database before its file is deleted.
    store_.reset();
    std::filesystem::remove_all(folder_);
  }

  std::string pdf() const {
    const auto bytes = convert::test::textPdf({{{.text = "kept for a while"}}});
    return std::string(bytes.begin(), bytes.end());
  }

  std::filesystem::path folder_;
  std::unique_ptr<Store> store_;
};

TEST_F(JobQueueTest, AnExpiredJobIsGoneWithItsFiles) {
  // A lifetime of zero: a job expires the moment it ends.
  JobQueue jobs(*store_, folder_ / "jobs", 1, convert::ConverterSettings{}, 0s);
  const auto id = jobs.submit(7, convert::JobKind::PdfToText, pdf());
  EXPECT_TRUE(std::filesystem::exists(folder_ / "jobs" / id));
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  // With no lifetime, find() stops answering once the job has ended, so this waits for the
  // conversion itself.
  while (jobs.find(7, id) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_FALSE(jobs.find(7, id));
  EXPECT_FALSE(jobs.resultPath(7, id));
  // Sweeping by hand means the folder and row checks below need not wait for a sweep at some other
  // time.
  jobs.sweepExpired();
  EXPECT_FALSE(std::filesystem::exists(folder_ / "jobs" / id));
  EXPECT_TRUE(store_->query("SELECT id FROM convert_jobs").empty());
}

TEST_F(JobQueueTest, AJobLeftStartedByACrashRunsAtTheNextStart) {
  // What a server killed in the middle of a job leaves behind: the row says started, the input
  // is still there.
  const std::string id = "0123456789abcdef0123456789abcdef";
  // Folder and row are laid out before the queue exists, because nothing is submitted here:
  // constructing the queue has to be enough to pick the job up.
  std::filesystem::create_directories(folder_ / "jobs" / id);
  FileArea::writeAtomically(folder_ / "jobs" / id / "input.pdf", pdf());
  store_->execute("INSERT INTO convert_jobs (id, user_id, kind, status, created_at) "
                  "VALUES (?, 7, 'pdf-to-text', 'started', 0)",
                  {id});
  JobQueue jobs(*store_, folder_ / "jobs", 1, convert::ConverterSettings{});
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (jobs.find(7, id) && jobs.find(7, id)->status != "finished" &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  // The loop also ends when the job vanishes or time runs out, so this stops the test before the
  // next line dereferences an empty result.
  ASSERT_TRUE(jobs.find(7, id));
  EXPECT_EQ(jobs.find(7, id)->status, "finished");
  EXPECT_FALSE(jobs.find(8, id)) << "another user sees it";
}

}  // namespace
}  // namespace pv::server
