/*
 * Registers one public POST route that records which app and system an install used on a given UTC
 * day. Registration creates the table first, so the handler can rely on it. A request passes
 * through the JSON, field and UUID checks before one upsert writes it; the first check that fails
 * has already sent its answer, so the handler simply returns.
 */
#include "telemetry/ping_routes.h"

#include <ctime>

#include "auth/accounts.h"
#include "http/helpers.h"
#include "http/server_context.h"

namespace pv::server {
namespace {

// Checks the shape only: 36 characters, dashes at 8, 13, 18 and 23, hex digits of either case
// elsewhere. Version and variant bits are not looked at.
bool isUuid(const std::string& text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // The cast matters because std::isxdigit is undefined for negative char values, which bytes
    // above 127 can be.
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// Uses UTC, so the day changes at the same moment for all installs, whatever the server's time
// zone.
std::string today() {
  std::time_t now = unixNow();
  std::tm utc{};
  gmtime_r(&now, &utc);
  char day[16];
  std::strftime(day, sizeof day, "%Y-%m-%d", &utc);
  return day;
}

}  // namespace

void addPingRoutes(ServerContext& context) {
  // Databases that have recorded version 1 skip this text, so a later change to the table needs a
  // new step with a higher number. The primary key is also what the upsert's ON CONFLICT clause
  // matches on.
  context.store.migrate("telemetry", {{1,
                                       "CREATE TABLE usage_pings ("
                                       " install_id TEXT NOT NULL,"
                                       " day TEXT NOT NULL,"
                                       " app TEXT NOT NULL,"
                                       " app_version TEXT NOT NULL,"
                                       " arch TEXT NOT NULL,"
                                       " os TEXT NOT NULL,"
                                       " os_version TEXT NOT NULL,"
                                       " PRIMARY KEY (install_id, day))"}});

  // The handler keeps a reference to the context, which must live as long as the listener.
  context.api.Post("/api/public/telemetry/ping", [&context](const httplib::Request& req,
                                                            httplib::Response& res) {
    auto body = parseJsonBody(req, res);
    if (!body) return;
    // The six fields, each text of a sensible length; the install id a UUID.
    struct Field {
      const char* name;
      std::size_t maxLength;
      bool mayBeEmpty;
    };
    // The order is a contract with the code below, which reads values by position: 3 is the
    // install id, 5 the system version. Lengths count bytes. `osVersion` may be empty but must
    // still be present.
    const Field fields[] = {{"app", 32, false},    {"appVersion", 32, false},
                            {"arch", 32, false},   {"installId", 36, false},
                            {"os", 32, false},     {"osVersion", 64, true}};
    std::vector<std::string> values;
    for (const Field& field : fields) {
      auto value = requireString(*body, field.name, res);
      if (!value) return;
      if (value->size() > field.maxLength || (!field.mayBeEmpty && value->empty())) {
        sendError(res, 400, std::string("The field “") + field.name + "” is not valid.");
        return;
      }
      values.push_back(std::move(*value));
    }
    if (!isUuid(values[3])) {
      sendError(res, 400, "The field “installId” is not valid.");
      return;
    }
    // A second ping the same day updates the first, so each install counts once a day.
    context.store.execute(
        "INSERT INTO usage_pings (install_id, day, app, app_version, arch, os, os_version) "
        "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (install_id, day) DO UPDATE SET "
        "app = excluded.app, app_version = excluded.app_version, arch = excluded.arch, "
        "os = excluded.os, os_version = excluded.os_version",
        {values[3], today(), values[0], values[1], values[2], values[4], values[5]});
    // Success carries no body, and does not tell a first ping from a repeated one.
    res.status = 204;
  });
}

}  // namespace pv::server
