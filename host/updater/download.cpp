/*
 * Fetches one URL into memory with libcurl. download sets up an easy handle and runs it to the end
 * on the calling thread, while libcurl hands each piece of the body to Sink::write, which enforces
 * the size limit, gathers the bytes and reports progress. Sink::tooLarge carries the reason for an
 * early stop back to download, which looks at it before the curl result.
 */
#include "updater/download.h"

#include "telemetry/curl_easy.h"

namespace pv::updater {
namespace {

// Often enough for a smooth bar, rarely enough not to flood the page with events.
constexpr std::uint64_t kProgressStep = 64 * 1024;

struct Sink {
  CURL* handle = nullptr;
  std::uint64_t maxBytes = 0;
  const ProgressFn* onProgress = nullptr;
  Bytes data;
  std::uint64_t total = 0;
  bool started = false;
  bool tooLarge = false;
  std::uint64_t reported = 0;

  void start() {
    started = true;
    curl_off_t announced = -1;
    // Asked on the first chunk, because the headers that announce the length have arrived by then.
    // libcurl answers -1 for an unknown length, which becomes 0 here.
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    total = announced > 0 ? static_cast<std::uint64_t>(announced) : 0;
    if (total > maxBytes) tooLarge = true;
  }

  static size_t write(char* chunk, size_t size, size_t count, void* self) {
    auto& sink = *static_cast<Sink*>(self);
    const size_t length = size * count;
    if (!sink.started) sink.start();
    // An announced length over the limit stops at the first chunk with nothing stored; the sum
    // catches bodies that announced none. With maxBytes 1000 and 900 bytes held, a chunk of 100
    // still fits and one of 101 does not.
    if (sink.tooLarge || sink.data.size() + length > sink.maxBytes) {
      sink.tooLarge = true;
      return 0;  // makes libcurl stop the transfer
    }
    sink.data.insert(sink.data.end(), chunk, chunk + length);
    // The size equals the chunk's length only on the first chunk, which is therefore reported at
    // once. After a first chunk of 16384 bytes the next report waits until 81920 are held.
    if (*sink.onProgress && (sink.data.size() == length ||
                             sink.data.size() - sink.reported >= kProgressStep)) {
      sink.reported = sink.data.size();
      (*sink.onProgress)(sink.reported, sink.total);
    }
    return length;
  }
};

}  // namespace

std::optional<Bytes> download(const std::string& url, std::uint64_t maxBytes,
                              const ProgressFn& onProgress, std::string* cause) {
  auto fail = [cause](std::string why) -> std::optional<Bytes> {
    if (cause) *cause = std::move(why);
    return std::nullopt;
  };
  auto easy = http::newEasy();
  if (!easy) return fail("libcurl could not start a transfer");
  CURL* handle = easy.get();
  Sink sink;
  sink.handle = handle;
  sink.maxBytes = maxBytes;
  sink.onProgress = &onProgress;

  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
  // No overall limit (a large package on a slow line may take long), but a server that stops
  // sending must not hold the updater's thread for ever.
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Sink::write);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);

  const CURLcode code = curl_easy_perform(handle);
  // Must come before the test of code: the 0 returned by Sink::write also makes curl_easy_perform
  // fail, and its write error would hide the real cause.
  if (sink.tooLarge) {
    return fail(url + " is larger than " + std::to_string(maxBytes) + " bytes");
  }
  if (code != CURLE_OK) return fail(url + ": " + http::describe(code));
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) {
    return fail(url + " answered HTTP " + std::to_string(status));
  }
  // Covers a tail shorter than one progress step. An empty body gives no report, since both
  // figures are 0.
  if (onProgress && sink.reported != sink.data.size()) onProgress(sink.data.size(), sink.total);
  return std::move(sink.data);
}

}  // namespace pv::updater
