/*
 * Runs the before-close step in several pages at once and reports when they are through.
 * flush_pages starts one script call per window and counts it in a shared FlushRound;
 * on_page_answer counts down, and whichever comes first, the last answer or on_flush_limit, calls
 * done through finish. Each pending callback holds its own handle, so the round outlives late
 * answers.
 */
#include "shell/page_flush.h"

#include <iostream>
#include <memory>

#include "shell/messages.h"
#include "shell/running.h"

namespace shell {
namespace {

// One call of flush_pages: done runs once, when the last page answers or the bound passes.
struct FlushRound {
  std::size_t waiting = 0;
  std::function<void()> done;
  guint timer = 0;
  bool finished = false;
};

using RoundHandle = std::shared_ptr<FlushRound>;

void finish(const RoundHandle& round) {
  // After a timeout the remaining answers still arrive and can bring waiting to 0; this keeps done
  // from running twice.
  if (round->finished) return;
  round->finished = true;
  if (round->timer) g_source_remove(round->timer);
  round->timer = 0;
  round->done();
}

struct PageCall {
  RoundHandle round;
  std::string label;
};

void on_page_answer(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PageCall> call(static_cast<PageCall*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) g_object_unref(value);
  if (error) {
    std::cerr << format(kFlushFailed, call->label, error->message) << '\n';
    g_error_free(error);
  }
  // A page whose script failed counts as answered too, so an error does not hold up the others.
  if (--call->round->waiting == 0) finish(call->round);
}

gboolean on_flush_limit(gpointer data) {
  const RoundHandle& round = *static_cast<RoundHandle*>(data);
  // This source ends by its return value, so finish must not remove it as well.
  round->timer = 0;
  std::cerr << format(kFlushTimedOut, std::to_string(kPageFlushLimit.count())) << '\n';
  finish(round);
  return G_SOURCE_REMOVE;
}

gboolean on_nothing_to_wait_for(gpointer data) {
  finish(*static_cast<RoundHandle*>(data));
  return G_SOURCE_REMOVE;
}

void delete_round(gpointer data) { delete static_cast<RoundHandle*>(data); }

}  // namespace

void flush_pages(const std::vector<std::string>& labels, std::function<void()> done) {
  Running& app = running();
  auto round = std::make_shared<FlushRound>();
  round->done = std::move(done);
  const std::string& body = app.builder.hooks.before_close;
  for (const std::string& label : labels) {
    const auto it = app.windows.find(label);
    // Labels without a window are not counted: three labels with one unknown leave waiting at 2.
    if (body.empty() || it == app.windows.end()) continue;
    ++round->waiting;
    webkit_web_view_call_async_javascript_function(it->second.view, body.c_str(), -1, nullptr, nullptr, nullptr,
                                                   nullptr, on_page_answer, new PageCall{round, label});
  }
  if (round->waiting == 0) {
    // Going through the main loop keeps done from running before flush_pages returns.
    g_idle_add_full(G_PRIORITY_DEFAULT, on_nothing_to_wait_for, new RoundHandle(round), delete_round);
    return;
  }
  const auto limit_ms = static_cast<guint>(std::chrono::milliseconds(kPageFlushLimit).count());
  round->timer = g_timeout_add_full(G_PRIORITY_DEFAULT, limit_ms, on_flush_limit, new RoundHandle(round), delete_round);
}

}  // namespace shell
