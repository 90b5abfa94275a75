#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bundle/app_context.h"
#include "shell/invocation.h"

namespace shell {

// How a command starts: it receives the call and settles it, at once or later.
using CommandStart = std::function<void(Invocation call)>;

inline CommandStart run_now(CommandBody body) {
  return [body = std::move(body)](Invocation call) { settle_now(call, body); };
}
inline CommandStart run_in_task(CommandBody body) {
  return [body = std::move(body)](Invocation call) { settle_in_task(std::move(call), body); };
}

using SecondStartHook =
    std::function<void(const AppHandle& app, const std::vector<std::string>& args, const std::string& cwd)>;

// A plug-in: set up once when the application is built, in registration order; its commands are called by the
// page as "plugin:NAME|COMMAND".
struct Plugin {
  std::string name;
  std::function<Status(const AppHandle& app, const Json& settings)> setup;
  std::map<std::string, CommandStart> commands;
  SecondStartHook on_second_start;  // only the single-instance plug-in has one
};

struct Hooks {
  std::function<Status(const AppHandle& app)> setup;
  std::function<void(const AppHandle& app, const std::string& label, PageLoad event)> page_load;
  // Whether the program handled the call; unhandled calls are refused as unknown commands.
  std::function<bool(Invocation& call)> invoke;
  std::function<void(const AppHandle& app, RunEvent event)> run_event;
  // The body of an async function that each page runs before its window goes (the window's close, the program's
  // end) and that the shell awaits, within a bound; empty: windows go at once.
  std::string before_close;
};

// Collects what the application is made of before it is built.
struct Builder {
  AppHandle app = std::make_shared<Application>();
  std::vector<Plugin> plugins;
  Hooks hooks;

  template <typename T>
  Builder& manage(T value) {
    app->states.manage(std::move(value));
    return *this;
  }
};

// The single-instance plug-in: a later start hands its command line and working folder to this one and ends.
inline Plugin single_instance_plugin(SecondStartHook on_second_start) {
  return Plugin{"single-instance", {}, {}, std::move(on_second_start)};
}

// Builds the application from the context, runs its event loop and returns the process status; a second start
// returns 0 once it has handed over its command line.
int run_application(Builder builder, const bundle::AppContext& context, int argc, char** argv);

}  // namespace shell
