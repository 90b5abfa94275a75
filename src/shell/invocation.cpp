/*
 * Runs command bodies and turns what they return or throw into the call's answer.
 */
#include "shell/invocation.h"

#include <exception>

#include "shell/args.h"
#include "shell/messages.h"
#include "util/detached_task.h"

namespace shell {

void settle_now(const Invocation& call, const CommandBody& body) {
  try {
    call.reply.settle(body(call));
  } catch (const ArgumentError& e) {
    call.reply.reject(e.what());
  }
}

void settle_in_task(Invocation call, CommandBody body) {
  // call moves into the task, so this copy is what can still answer when spawn_detached refuses to
  // start it.
  const Reply reply = call.reply;
  const auto refused = util::spawn_detached([call = std::move(call), body = std::move(body)] {
    try {
      settle_now(call, body);
    } catch (const std::exception& e) {
      call.reply.reject(format(kTaskFailure, e.what()));
    }
  });
  if (refused) reply.reject(format(kTaskFailure, *refused));
}

}  // namespace shell
