#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bundle/access_grant.h"
#include "shell/application.h"
#include "shell/reply.h"

namespace shell {

// One command call of a page.
struct Invocation {
  AppHandle app;
  std::string command;
  nlohmann::json args;  // an object whose members are the named arguments; anything else has no members
  std::string window;   // label of the calling web view's window
  std::vector<bundle::Scope> scopes;  // what the grant admitted, for plug-in commands
  Reply reply;
  Bytes data;  // the bytes the call carries beside its arguments, or null
};

// A command body: decodes its arguments (throwing ArgumentError) and answers.
using CommandBody = std::function<CommandResult(const Invocation&)>;

// Runs body now and settles the call with its answer or its argument error.
void settle_now(const Invocation& call, const CommandBody& body);

// Runs body as a detached task and settles the call from there; a task that cannot run or that fails is
// answered with the task-failure text.
void settle_in_task(Invocation call, CommandBody body);

}  // namespace shell
