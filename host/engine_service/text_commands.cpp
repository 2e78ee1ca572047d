// Text extraction and find, under a time limit.
#include "engine_service/engine_calls.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace pv::engine_service {
namespace {

using nlohmann::json;

// Text extraction and find run under a time limit; beyond that, one document must not hold the
// engine's threads. A newer search of a document stops the older one still running (the find bar
// asks again at every pause in typing, and only the last answer counts), and a document whose
// text already ran out of time fails at once: its bytes never change, so neither would the
// outcome.
class TextJobs {
 public:
  explicit TextJobs(int timeLimitMs) : timeLimitMs_(timeLimitMs) {}

  class Job {
   public:
    Job(TextJobs& jobs, std::uint64_t blob, bool supersedes) : jobs_(jobs), blob_(blob) {
      std::lock_guard lock(jobs_.mutex_);
      if (jobs_.timedOut_.contains(blob_)) {
        throw Error(Error::Kind::Timeout, "text extraction timed out before");
      }
      if (supersedes) {
        jobs_.cancelSearchesLocked(blob_);
        jobs_.searches_.emplace(blob_, &cancel_);
        registered_ = true;
      }
    }
    ~Job() {
      if (!registered_) return;
      std::lock_guard lock(jobs_.mutex_);
      auto range = jobs_.searches_.equal_range(blob_);
      for (auto it = range.first; it != range.second; ++it) {
        if (it->second == &cancel_) {
          jobs_.searches_.erase(it);
          break;
        }
      }
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    TextOptions options(const Request& r) {
      TextOptions options;
      options.password = passwordOf(r);
      options.timeLimitMs = jobs_.timeLimitMs_;
      options.cancel = &cancel_;
      return options;
    }

    // Runs `work`, remembering the document when it ran out of time.
    template <typename Work>
    auto run(Work work) {
      try {
        return work();
      } catch (const Error& error) {
        if (error.kind() == Error::Kind::Timeout) {
          std::lock_guard lock(jobs_.mutex_);
          jobs_.timedOut_.insert(blob_);
        }
        throw;
      }
    }

   private:
    TextJobs& jobs_;
    std::uint64_t blob_;
    TextCancel cancel_;
    bool registered_ = false;
  };

  // Stops the document's searches still running. The viewer asks when its find bar closes or its
  // tab goes: a search of a long manual would otherwise hold an engine thread for nobody.
  void cancelSearches(std::uint64_t blob) {
    std::lock_guard lock(mutex_);
    cancelSearchesLocked(blob);
  }

 private:
  void cancelSearchesLocked(std::uint64_t blob) {
    auto range = searches_.equal_range(blob);
    for (auto it = range.first; it != range.second; ++it) it->second->cancel();
  }

  const int timeLimitMs_;
  std::mutex mutex_;
  std::multimap<std::uint64_t, TextCancel*> searches_;  // running finds by blob
  std::set<std::uint64_t> timedOut_;
};

json textJson(const TextExtraction& text) {
  json pages = json::array();
  for (const auto& page : text.pages) pages.push_back(pageTextJson(page));
  return {{"pages", pages}, {"fullText", text.fullText}};
}

}  // namespace

void addTextCommands(CommandSet& set, BlobStore& blobs, int textTimeLimitMs) {
  auto textJobs = std::make_shared<TextJobs>(textTimeLimitMs);

  set.add({"pdf_extract_text", {kIdArg, kWidthArg, kPasswordArg}, RunOn::Engine,
           guarded([&blobs, textJobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             TextJobs::Job job(*textJobs, idOf(r.args["id"]), false);
             const auto options = job.options(r);
             return Reply::json(textJson(
                 job.run([&] { return extractText(*input, r.args.value("width", 800), options); })));
           }),
           Urgency::Background});

  set.add({"pdf_find_text", {kIdArg, {"term", ArgType::String}, kPasswordArg}, RunOn::Engine,
           guarded([&blobs, textJobs](const Request& r) {
             auto input = blob(blobs, r.args["id"]);
             TextJobs::Job job(*textJobs, idOf(r.args["id"]), true);
             const auto options = job.options(r);
             const auto term = r.args["term"].get<std::string>();
             json matches = json::array();
             for (const auto& match : job.run([&] { return findText(*input, term, options); })) {
               auto box = rectJson(match.box);
               box["page"] = match.page;
               matches.push_back(box);
             }
             return Reply::json(matches);
           }),
           Urgency::Background});

  set.add({"pdf_find_cancel", {kIdArg}, RunOn::Main, answerNow([textJobs](const Request& r) {
             textJobs->cancelSearches(idOf(r.args["id"]));
             return Reply::null();
           })});
}

}  // namespace pv::engine_service
