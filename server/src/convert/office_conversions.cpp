/*
 * Converts office documents to PDF within the calling request and avoids doing the same work twice
 * for a repeated key. A request with a usable key first looks for a running conversion, then for a
 * stored result, and converts only when it finds neither. The map of running conversions, guarded
 * by the mutex, lets concurrent requests wait on one shared future. Finished PDFs lie as files in
 * the results folder, with a row in convert_idempotency pointing to each until it expires.
 */
#include "convert/office_conversions.h"

#include <sodium.h>

#include "auth/accounts.h"
#include "files/file_area.h"
#include "log.h"
#include "pv/convert/office.h"

namespace pv::server {
namespace {

// The longest key we keep; clients send a UUID.
constexpr std::size_t kMaxKeyLength = 200;

// Sixteen bytes give 32 hex digits, and the array has one more place for the terminating zero. The
// name is random, so the client's key never becomes part of a path.
std::string randomName() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  char hex[33];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return std::string(hex) + ".pdf";
}

}  // namespace

OfficeConversions::OfficeConversions(Store& store, std::filesystem::path resultsDir,
                                     convert::ConverterSettings settings,
                                     std::chrono::seconds keyLifetime)
    : store_(store),
      resultsDir_(std::move(resultsDir)),
      settings_(settings),
      keyLifetime_(keyLifetime) {
  std::filesystem::create_directories(resultsDir_);
  // This already queries convert_idempotency, so JobQueue::migrate must have run before.
  sweepExpired();
}

pv::Bytes OfficeConversions::toPdf(std::int64_t userId, std::string_view key,
                                   std::string_view document, std::string_view extension) {
  const pv::ByteView bytes(reinterpret_cast<const std::uint8_t*>(document.data()), document.size());
  auto convert = [&] {
    const auto started = std::chrono::steady_clock::now();
    auto pdf = convert::officeToPdf(bytes, extension, settings_);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - started).count();
    log::info("convert", "office-to-pdf conversion ran: " + std::string(extension) + " in " +
                             std::to_string(ms) + " ms");
    return pdf;
  };
  // Without a key, or with one over 200 bytes, the document is simply converted: nothing is looked
  // up, shared or stored.
  if (key.empty() || key.size() > kMaxKeyLength) return convert();

  const std::string keyText(key);
  // The user is part of the slot, so equal keys of two users do not meet. The document is not: the
  // key alone decides what counts as a repeat.
  const auto slot = std::make_pair(userId, keyText);
  std::promise<pv::Bytes> promise;
  {
    std::unique_lock lock(mutex_);
    if (auto found = running_.find(slot); found != running_.end()) {
      // The future is copied because the first request may erase the map entry once the lock is
      // released. Waiting with the lock held would block requests for other keys for the whole
      // conversion.
      auto first = found->second;
      lock.unlock();
      return first.get();  // the first request's result, or its error
    }
    // Looked up under the same lock as the map, so two requests cannot both find nothing and both
    // convert.
    if (auto stored = remembered(userId, keyText)) return std::move(*stored);
    running_.emplace(slot, promise.get_future().share());
  }
  try {
    auto pdf = convert();
    // Stored before the slot is erased, so a repeat finds either the running entry or the row. If
    // storing fails, waiters and this caller get that error.
    remember(userId, keyText, pdf);
    promise.set_value(pdf);
    std::lock_guard lock(mutex_);
    running_.erase(slot);
    return pdf;
  } catch (...) {
    // A failed conversion is not remembered: the client may try the same key again.
    promise.set_exception(std::current_exception());
    std::lock_guard lock(mutex_);
    running_.erase(slot);
    throw;
  }
}

std::optional<pv::Bytes> OfficeConversions::remembered(std::int64_t userId,
                                                       const std::string& key) {
  const auto rows = store_.query(
      "SELECT result FROM convert_idempotency WHERE user_id = ? AND key = ? AND created_at > ?",
      {userId, key, unixNow() - keyLifetime_.count()});
  if (rows.empty()) return std::nullopt;
  try {
    return convert::readFileBytes(resultsDir_ / rows.front().text(0));
  } catch (const std::exception& error) {
    log::warning("convert", std::string("a remembered result is missing: ") + error.what());
    // An unreadable file counts as no result: toPdf converts again and remember replaces the row.
    return std::nullopt;
  }
}

void OfficeConversions::remember(std::int64_t userId, const std::string& key,
                                 const pv::Bytes& pdf) {
  sweepExpired();
  const std::string name = randomName();
  // The file comes before the row, so a row never names a file that is still to be written.
  FileArea::writeAtomically(resultsDir_ / name,
                            std::string_view(reinterpret_cast<const char*>(pdf.data()), pdf.size()));
  store_.execute(
      "INSERT INTO convert_idempotency (user_id, key, result, created_at) VALUES (?, ?, ?, ?) "
      "ON CONFLICT (user_id, key) DO UPDATE SET result = excluded.result, "
      "created_at = excluded.created_at",
      {userId, key, name, unixNow()});
}

void OfficeConversions::sweepExpired() {
  const auto rows = store_.query(
      "DELETE FROM convert_idempotency WHERE created_at <= ? RETURNING result",
      {unixNow() - keyLifetime_.count()});
  for (const auto& row : rows) {
    std::error_code ignored;
    const std::string name = row.text(0);
    // Only a name without a slash is deleted, which keeps the removal inside the results folder.
    if (name.find('/') == std::string::npos) std::filesystem::remove(resultsDir_ / name, ignored);
  }
}

}  // namespace pv::server
