/*
 * Runs the program from its arguments to its exit status. run_application fills one Running, makes
 * it reachable through running() and gives control to GTK's main loop, which calls back for
 * startup, for command lines and for shutdown. Startup builds the web context and sets up the
 * plug-ins, and the first command line then opens the windows. In a single-instance program a
 * later start is handed to the process already running, which passes it on to its plug-ins.
 */
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include "shell/core_commands.h"
#include "shell/dialog_plugin.h"
#include "shell/display_loss.h"
#include "shell/messages.h"
#include "shell/paint_mode.h"
#include "shell/running.h"
#include "shell/scheme.h"
#include "shell/shutdown.h"
#include "util/start_trace.h"

namespace shell {
namespace {

constexpr int kStartFailure = 101;
// Test hook: names a script file that runs at the end of every page, so the desktop tests can drive the page.
constexpr const char* kTestPageScriptVariable = "RAMU_TEST_PAGE_SCRIPT";
constexpr const char* kDeviceFolder = "/dev/dri";

// Points at the Running on run_application's stack and is null outside that call, so running() may
// be used only while the application is being run or released.
Running* g_running = nullptr;

// Joins four draws in hexadecimal without leading zeros, so the key has at most 32 digits. Each
// run makes its own.
std::string random_key() {
  std::random_device device;
  std::ostringstream key;
  key << std::hex;
  for (int i = 0; i < 4; ++i) key << device();
  return key.str();
}

std::string test_page_script() {
  const char* path = std::getenv(kTestPageScriptVariable);
  if (!path) return {};
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be read is only reported; the script is then empty and the program runs on
  // without it.
  if (!file) std::cerr << "ramu3d shell: cannot read " << kTestPageScriptVariable << " " << path << '\n';
  return std::string(std::istreambuf_iterator<char>(file), {});
}

void notify(RunEvent event) {
  if (g_running->builder.hooks.run_event) g_running->builder.hooks.run_event(g_running->builder.app, event);
}

// Primary instance only: the web context and the plug-ins, in registration order.
void on_startup(GApplication*, gpointer) {
  util::start_trace("gtk started");
  finish_on_display_loss();
  Running& app = running();
  app.web = make_web_context(*app.context);
  util::start_trace("web context");
  for (const Plugin& plugin : app.command_groups) {
    if (!plugin.setup) continue;
    const auto settings = app.context->config.plugins.find(plugin.name);
    // A plug-in without an entry in the configuration gets null as its settings. The first error
    // stops the setup of those after it and is kept for start, because a startup handler has no
    // way to return a status.
    if (auto error = plugin.setup(app.builder.app, settings == app.context->config.plugins.end() ? Json() : *settings)) {
      app.build_error = *error;
      return;
    }
  }
  util::start_trace("plug-ins set up");
}

std::vector<std::string> arguments_of(GApplicationCommandLine* command_line) {
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
  // The strings are copied before GLib's array is freed.
  std::vector<std::string> args(argv, argv + argc);
  g_strfreev(argv);
  return args;
}

// This process's own start: the configured windows, then the setup hook.
int start(std::vector<std::string> args) {
  Running& app = running();
  // What start returns becomes the exit status, so an error kept from startup is reported here,
  // before any window opens.
  if (app.build_error) {
    std::cerr << format(kBuildFailed, *app.build_error) << '\n';
    return kStartFailure;
  }
  // Set before the windows and the setup hook, so that both already find the arguments.
  app.builder.app->args = std::move(args);
  for (const bundle::WindowConfig& window : app.context->config.windows) {
    if (!window.create) continue;
    if (auto error = create_window(window)) {
      std::cerr << format(kSetupFailed, *error) << '\n';
      return kStartFailure;
    }
  }
  util::start_trace("window");
  if (app.builder.hooks.setup) {
    if (auto error = app.builder.hooks.setup(app.builder.app)) {
      std::cerr << format(kSetupFailed, *error) << '\n';
      return kStartFailure;
    }
  }
  util::start_trace("setup hook");
  notify(RunEvent::Ready);
  return 0;
}

int on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer) {
  Running& app = running();
  // The first command line is this process's own. Later ones come from other starts: arguments and
  // working folder are those of the other process, and the 0 below becomes its exit status.
  if (!app.started) {
    app.started = true;
    return start(arguments_of(command_line));
  }
  const char* cwd = g_application_command_line_get_cwd(command_line);
  for (const Plugin& plugin : app.command_groups) {
    if (plugin.on_second_start) plugin.on_second_start(app.builder.app, arguments_of(command_line), cwd ? cwd : "");
  }
  return 0;
}

void on_shutdown(GApplication*, gpointer) { notify(RunEvent::Exit); }

// Called on the thread that runs the main loop, the work is done at once, before this returns;
// from another thread it is queued for the loop. Either way GLib deletes the heap copy afterwards.
void run_on_main_loop(std::function<void()> work) {
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace

Running& running() { return *g_running; }

int run_application(Builder builder, const bundle::AppContext& context, int argc, char** argv) {
  paint_on_cpu_without_gpu(kDeviceFolder);
  Running app;
  app.builder = std::move(builder);
  app.context = &context;
  app.command_groups = core_command_groups();
  bool single_instance = false;
  for (Plugin& plugin : app.builder.plugins) {
    // Must be read before the move below takes the plug-in's contents. One plug-in with
    // on_second_start is enough to make the program single-instance.
    single_instance = single_instance || static_cast<bool>(plugin.on_second_start);
    app.command_groups.push_back(std::move(plugin));
  }
  app.builder.plugins.clear();
  app.invoke_key = random_key();
  app.test_page_script = test_page_script();
  app.builder.app->config = &context.config;
  app.builder.app->windows = gtk_window_ops();
  app.builder.app->message_box = show_message_box;
  app.builder.app->run_on_main = run_on_main_loop;
  // Set before the application runs, since the signal handlers reach everything through running().
  g_running = &app;

  // Without the single-instance plug-in every start runs on its own.
  const auto flags = GApplicationFlags(G_APPLICATION_HANDLES_COMMAND_LINE |
                                       (single_instance ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE));
  app.gtk = gtk_application_new(context.config.identifier.c_str(), flags);
  g_signal_connect(app.gtk, "startup", G_CALLBACK(on_startup), nullptr);
  g_signal_connect(app.gtk, "command-line", G_CALLBACK(on_command_line), nullptr);
  g_signal_connect(app.gtk, "shutdown", G_CALLBACK(on_shutdown), nullptr);
  quit_on_signals();
  const int status = g_application_run(G_APPLICATION(app.gtk), argc, argv);
  // The main loop has ended, but g_running is cleared only after both releases, so a callback
  // during them still finds its state.
  release_web_context(app.web);
  g_object_unref(app.gtk);
  g_running = nullptr;
  return status;
}

}  // namespace shell
