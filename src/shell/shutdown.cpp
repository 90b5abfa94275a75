#include "shell/shutdown.h"

#include <glib-unix.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/page_flush.h"
#include "shell/running.h"

namespace shell {
namespace {

// Bounds the wait for a network process that hangs; it normally ends within a second.
constexpr auto kHelperExitLimit = std::chrono::seconds(10);
constexpr gulong kHelperPollMicroseconds = 20000;

// Whether the network process this process started is still running (a zombie has ended). The kernel cuts its
// name to 15 characters.
bool network_process_running() {
  const std::string parent = std::to_string(getpid());
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::ifstream file(entry.path() / "stat");
    std::string stat;
    if (!file || !std::getline(file, stat)) continue;
    // "pid (comm) state ppid ...": the command name may hold spaces and parentheses.
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 4 > stat.size()) continue;
    const auto open = stat.find('(');
    const bool network = stat.compare(open, close - open + 1, "(WebKitNetworkPr)") == 0;
    const char state = stat[close + 2];
    const auto ppid_end = stat.find(' ', close + 4);
    if (network && state != 'Z' && stat.substr(close + 4, ppid_end - close - 4) == parent) return true;
  }
  return false;
}

gboolean on_quit_signal(gpointer) {
  quit_application();
  return G_SOURCE_CONTINUE;
}

}  // namespace

// Every window is destroyed (the exit-request hook runs), then the application quits.
void quit_application() {
  Running& app = running();
  if (app.quitting) return;
  app.quitting = true;
  std::vector<std::string> labels;
  for (const auto& entry : app.windows) labels.push_back(entry.first);
  flush_pages(labels, [] {
    Running& app = running();
    std::vector<GtkWindow*> windows;
    for (const auto& entry : app.windows) windows.push_back(entry.second.window);
    for (GtkWindow* window : windows) gtk_widget_destroy(GTK_WIDGET(window));
    g_application_quit(G_APPLICATION(app.gtk));
  });
}

void quit_on_signals() {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, on_quit_signal, nullptr);
}

void release_web_context(WebKitWebContext* web) {
  if (!web) return;
  g_object_unref(web);
  const auto deadline = std::chrono::steady_clock::now() + kHelperExitLimit;
  while (network_process_running() && std::chrono::steady_clock::now() < deadline) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(kHelperPollMicroseconds);
  }
}

}  // namespace shell
