/*
 * Runs conversions in the background, with the store's convert_jobs table as the queue and one
 * folder per job for its files. submit writes the input, inserts a 'queued' row and wakes a
 * worker. The worker claims the row as 'started', converts the input, and marks the row 'finished'
 * or 'failed' with an end time. That end time decides when find stops showing the job and when the
 * sweep deletes it. The tables must have been created with migrate before a queue is constructed.
 */
#include "convert/job_queue.h"

#include <sodium.h>

#include "auth/accounts.h"
#include "files/file_area.h"
#include "log.h"
#include "pv/convert/office.h"

namespace pv::server {
namespace {

// Shown to the user for failures that carry no sentence of their own.
constexpr const char* kFailed = "Conversion failed. Please try again.";
// Workers look for work at least this often, in case a wake-up was missed, and sweep expired
// jobs on the way.
constexpr auto kIdleCheck = std::chrono::seconds(5);

// Sixteen random bytes become 32 hex digits, the very form wellFormedId accepts; change the two
// together.
std::string randomId() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  static const char* hex = "0123456789abcdef";
  std::string id;
  for (const unsigned char b : bytes) {
    // The high half of the byte comes first: 0xa7 is written as "a7".
    id += hex[b >> 4];
    id += hex[b & 15];
  }
  return id;
}

// Ids are ours: 32 lower-case hex digits. Anything else never reaches the database or a path.
bool wellFormedId(std::string_view id) {
  if (id.size() != 32) return false;
  for (const char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Reads columns by position, so the indexes must follow the order in kColumns. A NULL error
// becomes an empty string.
JobRecord recordOf(const Row& row) {
  JobRecord job;
  job.id = row.text(0);
  job.userId = row.integer(1);
  job.kind = convert::jobKindNamed(row.text(2)).value_or(convert::JobKind::PdfToText);
  job.status = row.text(3);
  job.error = row.optionalText(4).value_or("");
  return job;
}

// Shared by the lookup in find and the claim in work, since recordOf reads the rows of both.
constexpr const char* kColumns = "id, user_id, kind, status, error";

}  // namespace

// The ended_at column stays NULL until a job ends, which is how running jobs escape expiry. The
// index serves the claim, which filters by status and takes the oldest. The convert_idempotency
// table is used by OfficeConversions.
void JobQueue::migrate(Store& store) {
  store.migrate("convert", {{1,
                             "CREATE TABLE convert_jobs ("
                             " id TEXT PRIMARY KEY,"
                             " user_id INTEGER NOT NULL,"
                             " kind TEXT NOT NULL,"
                             " status TEXT NOT NULL,"
                             " error TEXT,"
                             " created_at INTEGER NOT NULL,"
                             " ended_at INTEGER);"
                             "CREATE INDEX convert_jobs_waiting ON convert_jobs (status, created_at);"
                             "CREATE TABLE convert_idempotency ("
                             " user_id INTEGER NOT NULL,"
                             " key TEXT NOT NULL,"
                             " result TEXT NOT NULL,"
                             " created_at INTEGER NOT NULL,"
                             " PRIMARY KEY (user_id, key));"}});
}

JobQueue::JobQueue(Store& store, std::filesystem::path jobsDir, unsigned workers,
                   convert::ConverterSettings settings, std::chrono::seconds resultLifetime)
    : store_(store),
      jobsDir_(std::move(jobsDir)),
      settings_(settings),
      resultLifetime_(resultLifetime) {
  std::filesystem::create_directories(jobsDir_);
  // Jobs that were running when the server last stopped start again from their input.
  const auto requeued =
      store_.execute("UPDATE convert_jobs SET status = 'queued' WHERE status = 'started'");
  if (requeued > 0) log::info("convert", std::to_string(requeued) + " interrupted job(s) queued again");
  sweepExpired();
  // Workers start last. Had they started earlier, the update above could put a job back in the
  // queue that one of them had just claimed. A setting of 0 still gives one worker.
  for (unsigned i = 0; i < std::max(1u, workers); ++i) {
    workers_.emplace_back([this](std::stop_token stop) { work(stop); });
  }
}

JobQueue::~JobQueue() {
  // All workers are asked to stop before the first join, so they wind down side by side and not
  // one after another.
  for (auto& worker : workers_) worker.request_stop();
  wake_.notify_all();
  workers_.clear();  // joins
}

std::filesystem::path JobQueue::folderOf(std::string_view id) const {
  return jobsDir_ / std::string(id);
}

std::string JobQueue::submit(std::int64_t userId, convert::JobKind kind, std::string_view pdf) {
  const std::string id = randomId();
  std::filesystem::create_directories(folderOf(id));
  // The input must be on disk before the row exists, because a worker may claim the job as soon as
  // it is inserted.
  FileArea::writeAtomically(folderOf(id) / "input.pdf", pdf);
  store_.execute(
      "INSERT INTO convert_jobs (id, user_id, kind, status, created_at) VALUES (?, ?, ?, 'queued', ?)",
      {id, userId, std::string(convert::jobKindName(kind)), unixNow()});
  log::info("convert", std::string("job ") + id + " queued: " + convert::jobKindName(kind));
  {
    std::lock_guard lock(wakeMutex_);
    // Counted under the mutex, so a worker about to sleep either sees the new number or is already
    // waiting for the wake-up.
    ++submitted_;
  }
  wake_.notify_one();
  return id;
}

std::optional<JobRecord> JobQueue::find(std::int64_t userId, std::string_view id) {
  if (!wellFormedId(id)) return std::nullopt;
  // An expired job is gone even before the sweep removes it.
  const auto rows = store_.query(
      std::string("SELECT ") + kColumns +
          " FROM convert_jobs WHERE id = ? AND user_id = ? AND (ended_at IS NULL OR ended_at > ?)",
      {std::string(id), userId, unixNow() - resultLifetime_.count()});
  if (rows.empty()) return std::nullopt;
  return recordOf(rows.front());
}

std::optional<std::filesystem::path> JobQueue::resultPath(std::int64_t userId,
                                                          std::string_view id) {
  // Going through find applies the owner and expiry checks here too.
  const auto job = find(userId, id);
  if (!job || job->status != "finished") return std::nullopt;
  // The name has to match the one run writes its result to.
  const auto path = folderOf(job->id) / (std::string("result.") + convert::resultExtension(job->kind));
  if (!std::filesystem::exists(path)) return std::nullopt;
  return path;
}

void JobQueue::sweepExpired() {
  // Uses the exact opposite of the test in find. With a lifetime of 3600 and the time at 10000, a
  // job that ended at 6400 is deleted here and hidden there, while one that ended at 6401 stays.
  const auto rows = store_.query(
      "DELETE FROM convert_jobs WHERE ended_at IS NOT NULL AND ended_at <= ? RETURNING id",
      {unixNow() - resultLifetime_.count()});
  for (const auto& row : rows) {
    std::error_code ignored;
    // The id is checked because it becomes part of a path that is deleted with everything in it.
    if (wellFormedId(row.text(0))) std::filesystem::remove_all(folderOf(row.text(0)), ignored);
  }
}

void JobQueue::work(std::stop_token stop) {
  while (!stop.stop_requested()) {
    std::uint64_t seen = 0;
    {
      std::lock_guard lock(wakeMutex_);
      // Must be read before the claim. Say it is 4 and the claim finds nothing: if a job is
      // submitted before the wait begins, the count is 5, the condition holds, and the worker
      // tries again at once.
      seen = submitted_;
    }
    // Claiming is one statement, so two workers never take the same job.
    const auto rows = store_.query(
        std::string("UPDATE convert_jobs SET status = 'started' WHERE id = (SELECT id FROM "
                    "convert_jobs WHERE status = 'queued' ORDER BY created_at, rowid LIMIT 1) "
                    "AND status = 'queued' RETURNING ") +
        kColumns);
    if (rows.empty()) {
      // Sweeping happens only when no job is waiting, and before the lock is taken, so submit is
      // not held up by the deletion.
      sweepExpired();
      std::unique_lock lock(wakeMutex_);
      wake_.wait_for(lock, stop, kIdleCheck, [&] { return submitted_ != seen; });
      continue;
    }
    run(recordOf(rows.front()), stop);
  }
}

void JobQueue::run(const JobRecord& job, std::stop_token stop) {
  const auto folder = folderOf(job.id);
  const auto name = convert::jobKindName(job.kind);
  const auto started = std::chrono::steady_clock::now();
  // Writes the final state. An empty error is stored as NULL, and ended_at starts the result's
  // lifetime.
  auto end = [&](const char* status, const std::string& error) {
    store_.execute("UPDATE convert_jobs SET status = ?, error = ?, ended_at = ? WHERE id = ?",
                   {std::string(status), error.empty() ? Value(nullptr) : Value(error), unixNow(),
                    job.id});
  };
  try {
    const auto input = convert::readFileBytes(folder / "input.pdf");
    const auto result = convert::runConversion(job.kind, input, settings_, stop);
    // The result is written before the row says 'finished', so whoever sees that status can expect
    // the file to be there.
    FileArea::writeAtomically(folder / (std::string("result.") + convert::resultExtension(job.kind)),
                              std::string_view(reinterpret_cast<const char*>(result.data()), result.size()));
    std::error_code ignored;
    std::filesystem::remove(folder / "input.pdf", ignored);
    end("finished", "");
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - started).count();
    log::info("convert", "job " + job.id + " finished: " + name + " in " + std::to_string(ms) + " ms");
    return;
  } catch (const std::exception& error) {
    // Checked before the kind of error, as a conversion cut short by the stop also arrives here as
    // an exception and would otherwise be recorded as failed.
    if (stop.stop_requested()) {
      // Cut short by the server stopping: the next start runs it again.
      store_.execute("UPDATE convert_jobs SET status = 'queued' WHERE id = ?", {job.id});
      log::info("convert", "job " + job.id + " interrupted by the server stopping");
      return;
    }
    // A ConversionError brings a sentence for the user, while its what() goes to the log. The
    // input of a failed job stays in its folder until the sweep.
    if (const auto* conversion = dynamic_cast<const convert::ConversionError*>(&error)) {
      log::warning("convert", "job " + job.id + " failed: " + name + ": " + error.what());
      end("failed", conversion->sentence());
      return;
    }
    log::error("convert", "job " + job.id + " failed: " + name + ": " + error.what());
    end("failed", kFailed);
  }
}

}  // namespace pv::server
