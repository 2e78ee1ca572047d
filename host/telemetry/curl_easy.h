#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

namespace pv::http {

struct EasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using Easy = std::unique_ptr<CURL, EasyCleanup>;

// A header list that owns its nodes. Appending never loses the list: on failure the old list
// stays owned and false is answered.
class HeaderList {
 public:
  bool append(const char* line);
  curl_slist* get() const { return list_.get(); }

 private:
  std::unique_ptr<curl_slist, ListCleanup> list_;
};

// A fresh transfer handle for plain http(s) only, safe to use on any thread (no signals, so
// time limits work off the main thread). Empty when libcurl cannot make one.
Easy newEasy();

// Drops a response body; without a writer libcurl would print it to standard output.
size_t discardBody(char* data, size_t size, size_t count, void* unused);

// libcurl's error text for a failed transfer, for the log.
std::string describe(CURLcode code);

}  // namespace pv::http
