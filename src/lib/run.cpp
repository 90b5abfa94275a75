/*
 * Assembles the shell builder from plug-ins, managed states and hooks, builds the application
 * context on a separate thread, then hands both to the shell's event loop. A failure to create
 * that thread or the context goes to stderr and returns kStartFailure; otherwise the status comes
 * from run_application.
 */
#include "lib/run.h"

#include <csignal>
#include <exception>
#include <iostream>
#include <optional>

#include "bundle/app_context.h"
#include "files/opened_file.h"
#include "files/second_start.h"
#include "lib/command_dispatch.h"
#include "lib/exit.h"
#include "lib/page_load_hook.h"
#include "lib/setup.h"
#include "lib/mcp_commands.h"
#include "ramu_android/ramu_android.h"
#include "shell/builder.h"
#include "shell/dialog_plugin.h"
#include "shell/fs_plugin.h"
#include "shell/updater_plugin.h"
#include "util/stack_thread.h"
#include "util/start_trace.h"

namespace host {
namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
constexpr int kStartFailure = 101;

}  // namespace

int run(int argc, char** argv) {
  // A write to a pipe whose reader is gone must fail as an error, not end the process.
  std::signal(SIGPIPE, SIG_IGN);

  shell::Builder builder;
  builder.plugins.push_back(shell::single_instance_plugin(files::on_second_instance));
  builder.plugins.push_back(shell::dialog_plugin());
  builder.plugins.push_back(shell::fs_plugin());
  builder.plugins.push_back(ramu_android::ramu_android_init());
  builder.plugins.push_back(shell::updater_plugin());
  // The runtime goes in as a McpRuntimeHandle, the exact type mcp_runtime later looks it up by.
  builder.manage(files::OpenFileState{}).manage(make_mcp_runtime());
  builder.hooks.setup = setup_app;
  builder.hooks.page_load = page_load_hook;
  builder.hooks.invoke = command_dispatch;
  builder.hooks.run_event = on_run_event;
  builder.hooks.before_close = kBeforeClosePage;
  util::start_trace("plug-ins and states");

  // Both are filled by reference on the other thread and read right after the call, so this relies
  // on run_on_stack_thread returning only once that thread has ended.
  std::optional<bundle::AppContext> context;
  std::string failure;
  const auto thread_error = util::run_on_stack_thread(kContextThreadStack, "ctx-generation", [&] {
    try {
      context = bundle::build_app_context(bundle::embedded_asset_table());
    } catch (const std::exception& e) {
      // Only the text crosses back to this thread; the context left empty is what marks the
      // failure below.
      failure = e.what();
    }
  });
  if (thread_error) {
    std::cerr << "unable to create thread with 8MiB stack: " << *thread_error << '\n';
    return kStartFailure;
  }
  if (!context) {
    std::cerr << failure << "\nthe generated application context failed during its creation\n";
    return kStartFailure;
  }
  util::start_trace("configuration");
  return shell::run_application(std::move(builder), *context, argc, argv);
}

}  // namespace host
