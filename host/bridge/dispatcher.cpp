/*
 * Takes a named call through lookup and argument check to the place its command asks for. Main
 * commands run inside dispatch() itself, Files commands go to files_, and the rest go to engine_
 * with an urgency, a ticket and a callback for withdrawal. Replies from both queues return through
 * runOnMain().
 */
#include "bridge/dispatcher.h"

#include <algorithm>
#include <memory>

#include "common/log.h"
#include "common/main_thread.h"

namespace pv::bridge {

void Dispatcher::dispatch(const std::string& name, Request request, Respond done) {
  const Command* command = commands_.find(name);
  if (!command) {
    done(Reply::error(unknownCommandMessage(name)));
    return;
  }
  if (auto problem = checkArguments(*command, request)) {
    done(Reply::error(*problem));
    return;
  }
  auto answer = [name, done = std::move(done)](Reply reply) {
    if (reply.kind == Reply::Kind::Error && !reply.cause.empty()) log::warning(name, reply.cause);
    done(std::move(reply));
  };
  if (command->runOn == RunOn::Main) {
    command->handler(request, std::move(answer));
    return;
  }
  // The reply function is copied into the job and the withdrawal callback, so the copies share one
  // answer object.
  auto shared = std::make_shared<decltype(answer)>(std::move(answer));
  auto reply = [shared](Reply reply) {
    runOnMain([shared, reply = std::move(reply)]() mutable { (*shared)(std::move(reply)); });
  };
  if (command->runOn == RunOn::Files) {
    files_.post([handler = command->handler, request = std::move(request), reply] { handler(request, reply); });
    return;
  }
  Urgency urgency = command->urgency;
  if (auto it = request.args.find("priority"); it != request.args.end() && it->is_number_integer()) {
    // Out-of-range values are clamped before the cast: -3 becomes 0, and a value too high becomes
    // the last level. A priority that is not an integer leaves the command's own urgency.
    urgency = static_cast<Urgency>(std::clamp(it->get<int>(), 0, kUrgencyLevels - 1));
  }
  std::string ticket;
  if (auto it = request.args.find("ticket"); it != request.args.end() && it->is_string()) {
    ticket = it->get<std::string>();
  }
  engine_.post([handler = command->handler, request = std::move(request), reply] { handler(request, reply); },
               urgency, std::move(ticket),
               [reply] { reply(Reply::failure("cancelled", "the request was withdrawn")); });
}

int Dispatcher::cancel(const std::vector<std::string>& tickets) { return engine_.cancel(tickets); }

void addQueueCommands(CommandSet& set, Dispatcher& dispatcher) {
  set.add({"engine_cancel", {{"tickets", ArgType::Array}}, RunOn::Main,
           answerNow([&dispatcher](const Request& request) {
             std::vector<std::string> tickets;
             // Entries that are not strings are skipped rather than failing the call.
             for (const auto& ticket : request.args["tickets"]) {
               if (ticket.is_string()) tickets.push_back(ticket.get<std::string>());
             }
             return Reply::json(dispatcher.cancel(tickets));
           })});
}

}  // namespace pv::bridge
