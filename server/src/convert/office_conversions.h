#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "pv/convert/converters.h"
#include "store/store.h"

namespace pv::server {

// Office documents to PDF, remembering each result under the client's Idempotency-Key: the same
// key from the same user within `keyLifetime` answers the first result instead of converting
// again, also while that first conversion is still running. Thread-safe.
class OfficeConversions {
 public:
  static constexpr std::chrono::seconds kKeyLifetime{3600};

  OfficeConversions(Store& store, std::filesystem::path resultsDir,
                    convert::ConverterSettings settings,
                    std::chrono::seconds keyLifetime = kKeyLifetime);

  // The PDF of `document` (of type `extension`); `key` empty means none. Raises
  // convert::ConversionError.
  pv::Bytes toPdf(std::int64_t userId, std::string_view key, std::string_view document,
                  std::string_view extension);

 private:
  std::optional<pv::Bytes> remembered(std::int64_t userId, const std::string& key);
  void remember(std::int64_t userId, const std::string& key, const pv::Bytes& pdf);
  void sweepExpired();

  Store& store_;
  std::filesystem::path resultsDir_;
  convert::ConverterSettings settings_;
  std::chrono::seconds keyLifetime_;
  std::mutex mutex_;
  std::map<std::pair<std::int64_t, std::string>, std::shared_future<pv::Bytes>> running_;
};

}  // namespace pv::server
