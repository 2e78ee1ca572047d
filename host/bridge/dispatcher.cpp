#include "bridge/dispatcher.h"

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
  auto shared = std::make_shared<decltype(answer)>(std::move(answer));
  auto& queue = command->runOn == RunOn::Files ? files_ : engine_;
  queue.post([handler = command->handler, request = std::move(request), shared] {
    handler(request, [shared](Reply reply) {
      runOnMain([shared, reply = std::move(reply)]() mutable { (*shared)(std::move(reply)); });
    });
  });
}

}  // namespace pv::bridge
