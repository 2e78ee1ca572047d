#include "telemetry/curl_easy.h"

#include <mutex>

namespace pv::http {

bool HeaderList::append(const char* line) {
  curl_slist* grown = curl_slist_append(list_.get(), line);
  if (!grown) return false;
  // Once the list exists, appending keeps its head.
  if (!list_) list_.reset(grown);
  return true;
}

Easy newEasy() {
  // Global set-up is not safe to race from the ping's and the updater's threads.
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  if (!ready) return nullptr;
  Easy easy(curl_easy_init());
  if (!easy) return nullptr;
  curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &discardBody);
  return easy;
}

size_t discardBody(char*, size_t size, size_t count, void*) { return size * count; }

std::string describe(CURLcode code) { return curl_easy_strerror(code); }

}  // namespace pv::http
