#include "telemetry/usage_ping.h"

#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "app_identity.h"
#include "common/log.h"
#include "settings/install_identity.h"
#include "telemetry/curl_easy.h"

namespace pv::telemetry {

std::string pingAddress(const std::string& apiBase) {
  return apiBase + "/public/telemetry/ping";
}

std::string pingBody(const std::string& installId) {
  // nlohmann's object keeps its keys sorted, which gives the ascending order the server reads.
  const nlohmann::json body = {
      {"app", "pdf"},
      {"appVersion", std::string(app::kVersion)},
      {"arch", "x86_64"},
      {"installId", installId},
      {"os", "linux"},
      {"osVersion", ""},
  };
  return body.dump();
}

long sendPing(const std::string& address, const std::string& body,
              std::chrono::milliseconds timeLimit) {
  auto easy = http::newEasy();
  http::HeaderList headers;
  // The empty "Accept:" and "Expect:" lines stop libcurl from adding its own: the server sees
  // only the content type, and no sign-in token ever goes with a ping.
  if (!easy || !headers.append("Content-Type: application/json") || !headers.append("Accept:") ||
      !headers.append("Expect:")) {
    return 0;
  }
  CURL* handle = easy.get();
  curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
  curl_easy_setopt(handle, CURLOPT_POST, 1L);
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeLimit.count()));
  if (curl_easy_perform(handle) != CURLE_OK) return 0;
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

void addTelemetryCommands(CommandSet& set, std::string apiBase,
                          std::chrono::milliseconds timeLimit) {
  set.add({"send_telemetry_ping", {}, RunOn::Main,
           [address = pingAddress(apiBase), timeLimit](const Request&, Respond respond) {
             respond(Reply::null());
             try {
               // The identity is made (when missing) on this thread, never on the window's.
               std::thread([address, timeLimit] {
                 sendPing(address, pingBody(settings::installId()), timeLimit);
               }).detach();
             } catch (const std::system_error& error) {
               // The page was already answered; a ping that cannot start is simply skipped.
               log::warning("send_telemetry_ping", error.what());
             }
           }});
}

}  // namespace pv::telemetry
