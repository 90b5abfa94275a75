#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bundle/app_context.h"
#include "shell/command_result.h"
#include "shell/states.h"

namespace shell {

enum class PageLoad { Started, Finished };
enum class RunEvent { Ready, ExitRequested, Exit };

// What hooks and commands may ask of the windows, by label. The GTK layer fills it; every operation is called on
// the main thread.
struct WindowOps {
  std::function<std::vector<std::string>()> labels;
  std::function<bool(const std::string& label)> exists;
  std::function<std::optional<std::string>(const std::string& label)> title;
  std::function<Status(const bundle::WindowConfig& config)> create;
  std::function<Status(const std::string& label, const std::string& script)> eval;
  std::function<Status(const std::string& label, const std::string& event, const Json& payload)> emit_to;
  std::function<std::optional<bool>(const std::string& label)> is_fullscreen;  // nothing when the query fails
  std::function<Status(const std::string& label, bool fullscreen)> set_fullscreen;
  std::function<Status(const std::string& label)> unminimize;
  std::function<Status(const std::string& label)> show;
  std::function<Status(const std::string& label)> focus;
  std::function<Status(const std::string& label)> close;
  std::function<Status(const std::string& label)> minimize;
  std::function<Status(const std::string& label)> toggle_maximize;
  std::function<Status(const std::string& label)> start_dragging;
  std::function<std::optional<bool>(const std::string& label)> is_maximized;
  // The question asked before the user's close of the window goes ahead; none: the window closes at once.
  std::function<Status(const std::string& label, std::optional<std::string> question)> set_close_question;
};

// The running application as hooks and commands see it; handles to it are shared pointers.
struct Application {
  const bundle::AppConfig* config = nullptr;
  std::vector<std::string> args;  // the first start's command line, program path first
  StateRegistry states;
  WindowOps windows;
  // Queues work for the main thread; may be called from any thread.
  std::function<void(std::function<void()> work)> run_on_main;
  // A message box with one OK button; it does not wait for the user.
  std::function<void(const std::string& title, const std::string& text)> message_box;
};

using AppHandle = std::shared_ptr<Application>;

}  // namespace shell
