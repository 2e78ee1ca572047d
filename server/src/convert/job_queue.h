#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pv/convert/converters.h"
#include "store/store.h"

namespace pv::server {

// One queued conversion as its owner sees it. `status` is "queued", "started", "finished" or
// "failed"; `error` is the sentence of a failed one.
struct JobRecord {
  std::string id;
  std::int64_t userId = 0;
  convert::JobKind kind{};
  std::string status;
  std::string error;
};

// The conversion jobs: a table in the store, their files under `jobsDir` (one folder per job),
// and a pool of workers that run them one each. Jobs outlive the process: at start, jobs that
// were running when it ended are queued again. Finished and failed jobs, with their files, are
// forgotten `resultLifetime` after they ended. Thread-safe.
class JobQueue {
 public:
  static constexpr std::chrono::seconds kResultLifetime{3600};

  JobQueue(Store& store, std::filesystem::path jobsDir, unsigned workers,
           convert::ConverterSettings settings,
           std::chrono::seconds resultLifetime = kResultLifetime);
  // Stops the workers; a job cut short goes back to the queue for the next start.
  ~JobQueue();
  JobQueue(const JobQueue&) = delete;
  JobQueue& operator=(const JobQueue&) = delete;

  // The schema this class keeps in the store.
  static void migrate(Store& store);

  // Queues `pdf` for `kind` on behalf of the user and answers the job's id.
  std::string submit(std::int64_t userId, convert::JobKind kind, std::string_view pdf);

  // The user's job with that id, unless it is someone else's, unknown or expired.
  std::optional<JobRecord> find(std::int64_t userId, std::string_view id);

  // Where a finished job's result lies; nothing unless `find` gives it as finished.
  std::optional<std::filesystem::path> resultPath(std::int64_t userId, std::string_view id);

  // Removes what has expired; workers call it from time to time.
  void sweepExpired();

 private:
  void work(std::stop_token stop);
  void run(const JobRecord& job, std::stop_token stop);
  std::filesystem::path folderOf(std::string_view id) const;

  Store& store_;
  std::filesystem::path jobsDir_;
  convert::ConverterSettings settings_;
  std::chrono::seconds resultLifetime_;
  std::mutex wakeMutex_;
  std::condition_variable_any wake_;
  std::uint64_t submitted_ = 0;  // guarded by wakeMutex_; counts submissions to wake on
  std::vector<std::jthread> workers_;  // last: they stop before the rest goes
};

}  // namespace pv::server
