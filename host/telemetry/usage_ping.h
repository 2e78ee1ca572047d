#pragma once

#include <chrono>
#include <string>

#include "commands/command_set.h"

namespace pv::telemetry {

// The whole request, from connecting to the end of the answer, must fit in this.
inline constexpr std::chrono::milliseconds kPingTimeLimit{6000};

// Where the ping goes: the API base (which ends in "/api") and the ping's path.
std::string pingAddress(const std::string& apiBase);

// The ping's JSON body, compact, with its keys in ascending order.
std::string pingBody(const std::string& installId);

// Posts one ping and waits for it. Answers the HTTP status, or 0 when no answer came (refused,
// timed out, TLS failure). Callers drop the outcome: a lost ping is never retried or reported.
long sendPing(const std::string& address, const std::string& body,
              std::chrono::milliseconds timeLimit = kPingTimeLimit);

// send_telemetry_ping: answers null at once; the ping runs on a detached thread of its own.
void addTelemetryCommands(CommandSet& set, std::string apiBase,
                          std::chrono::milliseconds timeLimit = kPingTimeLimit);

}  // namespace pv::telemetry
