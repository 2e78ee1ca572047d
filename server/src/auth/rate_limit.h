#pragma once

#include <string>
#include <vector>

#include "store/store.h"

namespace pv::server {

// Slows down guessing: after 10 failed attempts within 15 minutes for one key (an address, a
// peer), further attempts for that key are refused until the oldest failure ages out. Failures
// are kept in the store, so every server node sees the same counts.
class FailureLimit {
 public:
  static constexpr int kMaxFailures = 10;
  static constexpr std::int64_t kWindowSeconds = 15 * 60;
  static constexpr const char* kSentence =
      "Too many failed attempts. Please wait 15 minutes and try again.";

  explicit FailureLimit(Store& store);

  // Whether any of the keys has used up its failures.
  bool blocked(const std::vector<std::string>& keys);
  void recordFailure(const std::vector<std::string>& keys);
  // Forgets a key's failures, as after a successful sign-in to that address.
  void clear(const std::string& key);

 private:
  Store& store_;
};

// The keys of a sign-in attempt: the address it names and the peer it came from.
std::vector<std::string> signInKeys(const std::string& normalisedEmail, const std::string& peer);

}  // namespace pv::server
