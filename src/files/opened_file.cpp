/*
 * Takes a document from a path to the page of one window. handle_opened_file reads the file, route
 * picks a window label and parks the file under it in the shared OpenFileState, and the file
 * leaves once that window is also marked ready. Either may come first: deliver_pending_file does
 * nothing until both a ready mark and a waiting file exist, so it is called after routing, after a
 * window is created and after a page has loaded. A page can also fetch its file itself through
 * take_opened_file.
 */
#include "files/opened_file.h"

#include <iostream>
#include <stdexcept>
#include <variant>

#include "files/file_name.h"
#include "files/messages.h"
#include "util/fd_io.h"
#include "util/format.h"
#include "util/utf8.h"

namespace files {
namespace {

using util::format;

// The whole file as UTF-8 text; nothing when it cannot be had, with the reason in reason. Only a regular file
// of bounded size is read, and its open never waits: this runs on the user-interface thread.
std::optional<std::string> read_text(const std::string& path, std::string& reason) {
  auto content = util::read_regular_file(path);
  if (const auto* refusal = std::get_if<util::ReadRefusal>(&content)) {
    reason = refusal->reason;
    return std::nullopt;
  }
  if (!util::is_utf8(std::get<std::string>(content))) {
    reason = kNotUtf8;
    return std::nullopt;
  }
  return std::get<std::string>(std::move(content));
}

// Chooses the label and stores the file under one lock, so two files opened at once cannot both
// claim "main".
std::string route(const shell::AppHandle& app, OpenedFile file) {
  auto state = lock_open_file_state(app);
  std::string label;
  // "main" is taken if it exists now or has not been seen yet, as at a start where the file comes
  // before the window. Once it was seen and is gone, even the first file gets a "doc-" window.
  if (!state->main_claimed && (app->windows.exists("main") || !state->main_present)) {
    label = "main";
  } else {
    // The counter is raised after use, so the labels run "doc-0", "doc-1" and so on without
    // repeating.
    label = "doc-" + std::to_string(state->doc_counter++);
  }
  state->main_claimed = true;
  state->pending[label] = std::move(file);
  return label;
}

void open_document_window(const shell::AppHandle& app, const std::string& label) {
  bundle::WindowConfig window;
  window.label = label;
  window.url = "index.html";
  window.title = app->windows.title("main").value_or(kFallbackTitle);
  window.width = 1440;
  window.height = 900;
  if (auto error = app->windows.create(window)) {
    std::cerr << format(kWindowFailed, label, *error) << '\n';
    // With no window to ask for it, the parked file would stay in the map.
    lock_open_file_state(app)->pending.erase(label);
    return;
  }
  deliver_pending_file(app, label);
}

}  // namespace

shell::Json to_json(const OpenedFile& file) { return {{"name", file.name}, {"text", file.text}}; }

shell::Locked<OpenFileState> lock_open_file_state(const shell::AppHandle& app) {
  auto state = app->states.find<OpenFileState>();
  if (!state) throw std::logic_error("OpenFileState is not managed");
  return shell::Locked<OpenFileState>(std::move(state));
}

void handle_opened_file(const shell::AppHandle& app, const std::string& path) {
  if (!has_nudo_extension(path)) return;
  std::string reason;
  auto text = read_text(path, reason);
  if (!text) {
    std::cerr << format(kUnreadable, path, reason) << '\n';
    app->message_box(app->config->product_name, format(kUnreadableDialog, path, reason));
    return;
  }
  // The file is read before route runs, so an unreadable one neither claims "main" nor uses up a
  // number.
  const std::string label = route(app, {std::string(last_component(path)), std::move(*text)});
  std::cerr << format(kRouted, path, label) << '\n';
  if (label == "main") {
    deliver_pending_file(app, label);
  } else {
    open_document_window(app, label);
  }
}

void deliver_pending_file(const shell::AppHandle& app, const std::string& label) {
  // The lock taken for this test ends with the condition, before the next line takes it again. A
  // file for a window that is not ready stays in pending.
  if (!lock_open_file_state(app)->ready.count(label)) return;
  auto state = lock_open_file_state(app);
  const auto waiting = state->pending.find(label);
  if (waiting == state->pending.end()) return;
  const OpenedFile file = std::move(waiting->second);
  // Erased before the emit, so take_opened_file cannot hand out the same file a second time.
  state->pending.erase(waiting);
  if (auto error = app->windows.emit_to(label, kOpenFileEvent, to_json(file))) {
    std::cerr << format(kDeliveryFailed, label, *error) << '\n';
  }
}

void mark_window_ready(const shell::AppHandle& app, const std::string& label) {
  {
    // The inner block releases the lock before deliver_pending_file takes it.
    auto state = lock_open_file_state(app);
    state->ready.insert(label);
    if (label == "main") state->main_present = true;
  }
  deliver_pending_file(app, label);
}

void note_main_present(const shell::AppHandle& app) { lock_open_file_state(app)->main_present = true; }

shell::Json take_opened_file(const shell::AppHandle& app, const std::string& label) {
  auto state = lock_open_file_state(app);
  // Marked ready even when nothing waits, so that a file routed here later is sent as an event.
  state->ready.insert(label);
  const auto waiting = state->pending.find(label);
  if (waiting == state->pending.end()) return nullptr;
  shell::Json file = to_json(waiting->second);
  state->pending.erase(waiting);
  return file;
}

}  // namespace files
