#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/builder.h"

// The GTK side of the running application, shared by the files of the shell. Main thread only.
namespace shell {

// Where a close of the window by the user stands: its page runs its step before closing first.
enum class Closing { Open, Flushing, Flushed };

struct WindowEntry {
  GtkWindow* window;
  WebKitWebView* view;
  std::optional<std::string> close_question;  // asked before the user's close goes ahead
  bool asking = false;                         // the question is on screen
  Closing closing = Closing::Open;
};

struct Running {
  Builder builder;
  const bundle::AppContext* context = nullptr;
  std::vector<Plugin> command_groups;  // the shell's own groups, then the plug-ins
  GtkApplication* gtk = nullptr;
  WebKitWebContext* web = nullptr;
  std::map<std::string, WindowEntry> windows;
  std::string invoke_key;        // pages must send it with every call
  std::string test_page_script;  // run at the end of every page when the test hook names one
  std::optional<std::string> build_error;
  bool started = false;
  bool quitting = false;  // the program's end is under way: its pages run their step before closing
};

// The one running application; it exists while run_application runs.
Running& running();

// Opens a window with its web view showing the configured page.
Status create_window(const bundle::WindowConfig& config);

// The window operations of the running application.
WindowOps gtk_window_ops();

// Receives the page's calls on the content manager of the window labelled label.
void connect_host_channel(WebKitUserContentManager* content, const std::string& label);

// Runs one call of the window labelled label: {cmd, args, key} as JSON text, and the bytes it carries (or null).
void receive_call(const std::string& label, const std::string& text, const Reply& reply, Bytes data);

}  // namespace shell
