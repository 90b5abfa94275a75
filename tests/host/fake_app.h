/*
 * Stands in for the desktop shell in tests. fake_app fills an Application with window operations
 * that write to a FakeWindows record instead of opening windows; a test keeps the same record to
 * set states and failures beforehand and to read the log afterwards. invocation builds a call
 * whose reply lands in a Settled, where wait picks it up even if it comes from another thread.
 * FakeWindows has no lock of its own, so a test should read it once the answer is there.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/invocation.h"

// An application whose windows are records: every window request is written to `log`, and failures can be set
// per operation.
struct FakeWindows {
  std::set<std::string> open = {"main"};
  std::map<std::string, bool> fullscreen;
  std::map<std::string, std::string> titles = {{"main", "NUDO3D maker"}};
  std::vector<std::string> log;
  std::map<std::string, std::string> failures;  // operation -> error text
  std::vector<std::string> messages;           // message boxes shown
  std::vector<std::string> scripts;            // evaluated scripts, as "label"

  // An empty Status means success and tests as false; one with a text is the error. That is why
  // callers write "if (auto error = ...) return error".
  shell::Status fail(const std::string& operation) const {
    const auto it = failures.find(operation);
    return it == failures.end() ? shell::Status() : shell::Status(it->second);
  }
};

inline shell::AppHandle fake_app(const std::shared_ptr<FakeWindows>& w, std::vector<std::string> args = {"ramu3d"}) {
  // The application keeps a bare pointer to the config, so it has to outlive every fake
  // application; being static, one config serves them all.
  static const bundle::AppConfig config = [] {
    bundle::AppConfig c;
    c.product_name = "NUDO3D maker";
    c.version = "1.0.0";
    c.identifier = "com.example.test";
    return c;
  }();
  auto app = std::make_shared<shell::Application>();
  app->config = &config;
  app->args = std::move(args);
  shell::WindowOps& ops = app->windows;
  // Each operation holds its own share of the record, which therefore lives as long as the
  // application does.
  ops.labels = [w] { return std::vector<std::string>(w->open.begin(), w->open.end()); };
  ops.exists = [w](const std::string& l) { return w->open.count(l) > 0; };
  ops.title = [w](const std::string& l) {
    const auto it = w->titles.find(l);
    // A closed window has no title even if one is recorded. A window made through create has none
    // either until a test adds it to titles.
    return it == w->titles.end() || !w->open.count(l) ? std::nullopt : std::optional<std::string>(it->second);
  };
  ops.create = [w](const bundle::WindowConfig& c) {
    // Logged before the failure is looked up, so a refused request appears in the log too, while
    // the set of open windows stays as it was.
    w->log.push_back("create " + c.label + " " + c.url + " " + c.title + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height) + (c.decorations ? " framed" : " frameless"));
    if (auto error = w->fail("create")) return error;
    w->open.insert(c.label);
    return shell::Status();
  };
  ops.eval = [w](const std::string& l, const std::string&) {
    w->scripts.push_back(l);
    return w->fail("eval");
  };
  ops.emit_to = [w](const std::string& l, const std::string& event, const shell::Json& payload) {
    w->log.push_back("emit " + l + " " + event + " " + payload.dump());
    return w->fail("emit");
  };
  ops.is_fullscreen = [w](const std::string& l) -> std::optional<bool> {
    // A failure set for this operation shows as an unknown state, not as an error text. The query
    // itself is not logged.
    if (w->fail("is_fullscreen")) return std::nullopt;
    return w->fullscreen[l];
  };
  ops.set_fullscreen = [w](const std::string& l, bool on) {
    w->log.push_back("set_fullscreen " + l + (on ? " true" : " false"));
    if (auto error = w->fail("set_fullscreen")) return error;
    // Reached on success alone: after a failure the window keeps its former state.
    w->fullscreen[l] = on;
    return shell::Status();
  };
  // Makes an operation that logs its name and the label and changes no record. After close, for
  // example, the window still counts as open.
  const auto action = [w](const std::string& op) {
    return [w, op](const std::string& l) {
      w->log.push_back(op + " " + l);
      return w->fail(op);
    };
  };
  ops.unminimize = action("unminimize");
  ops.show = action("show");
  ops.focus = action("focus");
  ops.close = action("close");
  ops.minimize = action("minimize");
  ops.toggle_maximize = action("toggle_maximize");
  ops.start_dragging = action("start_dragging");
  ops.is_maximized = [](const std::string&) { return std::optional<bool>(false); };
  app->message_box = [w](const std::string& title, const std::string& text) {
    w->messages.push_back(title + ": " + text);
  };
  return app;
}

// What a page's promise was settled with; waits for answers that come from a task. An answer of bytes is
// kept in bytes, its text empty.
struct Settled {
  std::mutex mutex;
  std::condition_variable changed;
  // Empty until the reply comes; the mutex guards it together with bytes.
  std::optional<std::pair<bool, std::string>> answer;
  shell::Bytes bytes;

  std::pair<bool, std::string> wait() {
    std::unique_lock<std::mutex> lock(mutex);
    // The condition is checked before sleeping, so an answer given earlier is not missed. Without
    // a time limit, a command that never replies hangs the test.
    changed.wait(lock, [this] { return answer.has_value(); });
    return *answer;
  }
};

inline shell::Invocation invocation(const shell::AppHandle& app, const std::string& command,
                                    const nlohmann::json& args, const std::shared_ptr<Settled>& settled,
                                    const std::string& window = "main") {
  shell::Reply reply([settled](bool ok, const std::string& text, const shell::Bytes& bytes) {
    // One lock spans both fields, so a waiter that sees the answer also sees its bytes.
    std::lock_guard<std::mutex> guard(settled->mutex);
    settled->answer = {ok, text};
    settled->bytes = bytes;
    settled->changed.notify_all();
  });
  return shell::Invocation{app, command, args, window, {}, reply, nullptr};
}
