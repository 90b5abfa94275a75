/*
 * Creates the program's windows, each with one web view, and keeps them in running().windows under
 * their labels. Signal handlers carry a copy of the label and look the entry up again at each
 * call, because the window may have gone in between. A close passes through on_delete more than
 * once: first the page gets to run its step, then the window's question is asked if it has one,
 * and only then does GTK destroy the window. The rest of the program reaches all this through the
 * callbacks of gtk_window_ops, where an unknown label gives an error status or an empty value.
 */
#include "shell/gtk_windows.h"

#include <utility>

#include "shell/messages.h"
#include "shell/page_flush.h"
#include "shell/permissions.h"
#include "shell/running.h"
#include "shell/scheme.h"
#include "shell/script_dialogs.h"
#include "shell/window_edges.h"
#include "util/start_trace.h"

namespace shell {
namespace {

// Each signal connection owns its own copy of the label, and GLib calls free_label when the
// connection ends. A handler therefore does not depend on the window's entry or its configuration
// still being there.
std::string* label_copy(const std::string& label) { return new std::string(label); }
void free_label(gpointer data, GClosure*) { delete static_cast<std::string*>(data); }
const std::string& label_of(gpointer data) { return *static_cast<const std::string*>(data); }

// The script runs in the top frame only, so frames embedded in the page do not get it. The two
// null lists set no limit on addresses.
WebKitUserScript* document_script(const std::string& text, WebKitUserScriptInjectionTime when) {
  return webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, when, nullptr, nullptr);
}

// Before the bridge scripts: the window's label and this run's call key, which the core bridge takes and hides.
WebKitUserContentManager* make_content_manager(const std::string& label) {
  const Running& app = running();
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const Json init = {{"label", label}, {"invokeKey", app.invoke_key}};
  std::vector<std::string> scripts = {"window.__RAMU_HOST_INIT__ = " + init.dump() + ";"};
  for (std::string_view script : app.context->host_bridge_scripts) scripts.emplace_back(script);
  for (const std::string& script : scripts) {
    WebKitUserScript* user_script = document_script(script, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START);
    webkit_user_content_manager_add_script(content, user_script);
    // The content manager holds its own reference to the script, so this one is given up.
    webkit_user_script_unref(user_script);
  }
  if (!app.test_page_script.empty()) {
    // Injected at the document's end, when the page's elements can already be found.
    WebKitUserScript* test = document_script(app.test_page_script, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END);
    webkit_user_content_manager_add_script(content, test);
    webkit_user_script_unref(test);
  }
  connect_host_channel(content, label);
  return content;
}

// The new document is in place at "committed"; a script evaluated at "started" would reach the old one.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) util::start_trace("load committed " + label_of(data));
  if (event == WEBKIT_LOAD_FINISHED) util::start_trace("load finished " + label_of(data));
  const auto& hook = running().builder.hooks.page_load;
  if (!hook) return;
  if (event == WEBKIT_LOAD_COMMITTED) hook(running().builder.app, label_of(data), PageLoad::Started);
  if (event == WEBKIT_LOAD_FINISHED) hook(running().builder.app, label_of(data), PageLoad::Finished);
}

gboolean on_mapped(GtkWidget*, GdkEvent*, gpointer) {
  util::start_trace("window shown");
  // FALSE lets GTK go on handling the event.
  return FALSE;
}

void on_close_answer(GtkDialog* dialog, gint response, gpointer data) {
  gtk_widget_destroy(GTK_WIDGET(dialog));
  const auto it = running().windows.find(label_of(data));
  // The window can have been destroyed while the question was open.
  if (it == running().windows.end()) return;
  it->second.asking = false;
  // Everything but the accept button keeps the window, closing the dialog with Escape included.
  // Going back to Open makes the next close run the page's step again, as the user may have
  // changed something by then.
  if (response != GTK_RESPONSE_ACCEPT) {
    it->second.closing = Closing::Open;
    return;
  }
  // The close below comes back to on_delete. With closing still at Flushed and the question gone,
  // it is let through there instead of being asked a second time.
  it->second.close_question.reset();
  gtk_window_close(it->second.window);
}

// The close goes on once the page has run its step (it saves what is pending) or the bound has passed.
void flush_then_close(const std::string& label) {
  // The label is captured by value, because the callback can run after this function has returned
  // and its argument is gone.
  flush_pages({label}, [label] {
    const auto it = running().windows.find(label);
    if (it == running().windows.end()) return;
    // Has to be set before the close is asked for again: on_delete would otherwise hold it back
    // once more.
    it->second.closing = Closing::Flushed;
    gtk_window_close(it->second.window);
  });
}

// A close by the user (the page's close button, the window manager) lets the page run its step first, then waits
// for the answer to the window's question when it has one; ending the program by a signal asks nothing.
gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer data) {
  const auto it = running().windows.find(label_of(data));
  if (it == running().windows.end()) return FALSE;
  // TRUE stops GTK from destroying the window now. The first request moves closing from Open to
  // Flushing and starts the page's step; further requests during that time are swallowed without
  // starting a second one.
  if (it->second.closing != Closing::Flushed) {
    if (it->second.closing == Closing::Open) {
      it->second.closing = Closing::Flushing;
      flush_then_close(label_of(data));
    }
    return TRUE;
  }
  if (!it->second.close_question) return FALSE;
  // While the question is open, another close request must not put a second dialog above the
  // first.
  if (it->second.asking) return TRUE;
  it->second.asking = true;
  const auto flags = GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
  // The question is passed as an argument of "%s", so a percent sign in it is shown as it is.
  GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(widget), flags, GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s",
                                             it->second.close_question->c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), gtk_window_get_title(GTK_WINDOW(widget)));
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), kCloseCancel, GTK_RESPONSE_CANCEL, kCloseAnyway, GTK_RESPONSE_ACCEPT,
                         nullptr);
  // Enter pressed without looking keeps the window open.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_close_answer), label_copy(label_of(data)), free_label,
                        GConnectFlags(0));
  gtk_widget_show_all(dialog);
  return TRUE;
}

void on_window_destroyed(GtkWidget*, gpointer data) {
  Running& app = running();
  // Erased before the hook is called, so that the hook finds the list already empty. ExitRequested
  // is sent only when the last window has gone.
  app.windows.erase(label_of(data));
  if (app.windows.empty() && app.builder.hooks.run_event) {
    app.builder.hooks.run_event(app.builder.app, RunEvent::ExitRequested);
  }
}

// The pointer is good only while the window's entry exists: use it at once and do not keep it for
// a later callback.
const WindowEntry* find(const std::string& label) {
  const auto it = running().windows.find(label);
  return it == running().windows.end() ? nullptr : &it->second;
}

// Runs action on the window labelled label, or answers that there is none.
template <typename Action>
Status with_window(const std::string& label, Action action) {
  const WindowEntry* entry = find(label);
  if (!entry) return format(kWindowNotFound, label);
  action(*entry);
  return std::nullopt;
}

std::optional<bool> window_state(const std::string& label, GdkWindowState flag) {
  const WindowEntry* entry = find(label);
  GdkWindow* gdk = entry ? gtk_widget_get_window(GTK_WIDGET(entry->window)) : nullptr;
  // A window that was never shown may have no GdkWindow yet; its state is then unknown, the same
  // answer as for an unknown label.
  if (!gdk) return std::nullopt;
  return (gdk_window_get_state(gdk) & flag) != 0;
}

// The move starts from the press that the page answers with it: the page asks only once the pointer has moved
// on, so that a second press of a double click still reaches it, and the window keeps its offset to the pointer.
void begin_move_drag(const WindowEntry& entry) {
  std::optional<GdkPoint> start = last_press(entry.view);
  // With no press remembered, the drag starts from where the pointer is now. Both that position
  // and the one GTK expects are counted from the root window.
  if (!start) {
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(entry.window)));
    start = GdkPoint{};
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &start->x, &start->y);
  }
  gtk_window_begin_move_drag(entry.window, GDK_BUTTON_PRIMARY, start->x, start->y, GDK_CURRENT_TIME);
}

std::string event_script(const std::string& event, const Json& payload) {
  // Bytes that are not valid UTF-8 are replaced, where the default handling would throw.
  const auto json = [](const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); };
  // An event "saved" with the payload {"n":1} ends in _deliver("saved",{"n":1}). The test in front
  // makes the script do nothing in a document that has no bridge.
  return "window.__RAMU_HOST__&&window.__RAMU_HOST__.event._deliver(" + json(event) + "," + json(payload) + ");";
}

// The status tells only whether the window exists. The script runs later in the page, and with no
// callback given its result and errors are not reported.
Status evaluate(const std::string& label, const std::string& script) {
  return with_window(label, [&](const WindowEntry& e) {
    webkit_web_view_evaluate_javascript(e.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

}  // namespace

GtkWindow* gtk_window_by_label(const std::string& label) {
  const WindowEntry* entry = find(label);
  return entry ? entry->window : nullptr;
}

Status create_window(const bundle::WindowConfig& config) {
  Running& app = running();
  // The label is the key of the window list; a second window under it would overwrite the first
  // one's entry.
  if (app.windows.count(config.label)) return format(kWindowExists, config.label);
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_application(window, app.gtk);
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, config.width, config.height);
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_resizable(window, config.resizable);
  const bundle::WindowIcon& icon = app.context->default_window_icon;
  // The pixbuf uses the icon's bytes in place, without copying them, so they must stay valid as
  // long as the icon is in use. A row takes four bytes per pixel: 128 for a width of 32.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height,
                                               icon.width * 4, nullptr, nullptr);
  gtk_window_set_icon(window, pixbuf);
  g_object_unref(pixbuf);

  WebKitUserContentManager* content = make_content_manager(config.label);
  // The context and the content manager can be given to a web view only at its construction. The
  // view then holds its own reference to the manager, so the one held here is released.
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web, "user-content-manager", content, nullptr));
  g_object_unref(content);
  answer_permission_requests(view);
  show_script_dialogs_in(window, view);
  watch_pointer(window, view);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect_data(view, "load-changed", G_CALLBACK(on_load_changed), label_copy(config.label), free_label,
                        GConnectFlags(0));
  g_signal_connect_data(window, "delete-event", G_CALLBACK(on_delete), label_copy(config.label), free_label,
                        GConnectFlags(0));
  g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), nullptr);
  g_signal_connect_data(window, "destroy", G_CALLBACK(on_window_destroyed), label_copy(config.label), free_label,
                        GConnectFlags(0));
  // Entered before the page is loaded, so that callbacks from the load can find the window. It
  // starts without a question and with no dialog open.
  app.windows[config.label] = {window, view, std::nullopt, false};

  const std::string uri = std::string(kAppOrigin) + "/" + config.url;
  prefetch_page(*app.context, uri);
  webkit_web_view_load_uri(view, uri.c_str());
  if (config.maximized) gtk_window_maximize(window);
  if (config.fullscreen) gtk_window_fullscreen(window);
  // A window that is not to be visible yet still loads its page.
  if (config.visible) gtk_widget_show_all(GTK_WIDGET(window));
  return std::nullopt;
}

WindowOps gtk_window_ops() {
  WindowOps ops;
  ops.labels = [] {
    std::vector<std::string> labels;
    for (const auto& entry : running().windows) labels.push_back(entry.first);
    return labels;
  };
  ops.exists = [](const std::string& label) { return find(label) != nullptr; };
  ops.title = [](const std::string& label) -> std::optional<std::string> {
    const WindowEntry* entry = find(label);
    // GTK gives null for a window without a title, which is answered like an unknown label.
    const char* title = entry ? gtk_window_get_title(entry->window) : nullptr;
    return title ? std::optional<std::string>(title) : std::nullopt;
  };
  ops.create = create_window;
  ops.eval = evaluate;
  ops.emit_to = [](const std::string& label, const std::string& event, const Json& payload) {
    return evaluate(label, event_script(event, payload));
  };
  ops.is_fullscreen = [](const std::string& label) { return window_state(label, GDK_WINDOW_STATE_FULLSCREEN); };
  ops.is_maximized = [](const std::string& label) { return window_state(label, GDK_WINDOW_STATE_MAXIMIZED); };
  ops.set_fullscreen = [](const std::string& label, bool fullscreen) {
    return with_window(label, [&](const WindowEntry& e) {
      fullscreen ? gtk_window_fullscreen(e.window) : gtk_window_unfullscreen(e.window);
    });
  };
  ops.unminimize = [](const std::string& l) { return with_window(l, [](auto& e) { gtk_window_deiconify(e.window); }); };
  ops.show = [](const std::string& l) { return with_window(l, [](auto& e) { gtk_widget_show(GTK_WIDGET(e.window)); }); };
  ops.focus = [](const std::string& l) { return with_window(l, [](auto& e) { gtk_window_present(e.window); }); };
  // Asks for a close as the user would: it goes through on_delete, so the page's step and the
  // question apply here too.
  ops.close = [](const std::string& l) { return with_window(l, [](auto& e) { gtk_window_close(e.window); }); };
  ops.minimize = [](const std::string& l) { return with_window(l, [](auto& e) { gtk_window_iconify(e.window); }); };
  ops.toggle_maximize = [](const std::string& l) {
    return with_window(l, [](auto& e) {
      // Decided by the window's state at the moment of the call, so a change made through the
      // window manager counts as well.
      gtk_window_is_maximized(e.window) ? gtk_window_unmaximize(e.window) : gtk_window_maximize(e.window);
    });
  };
  ops.start_dragging = [](const std::string& l) { return with_window(l, begin_move_drag); };
  ops.set_close_question = [](const std::string& label, std::optional<std::string> question) {
    // Looked up directly because with_window hands out a const entry. Passing no question removes
    // the one set before, and later closes then ask nothing.
    const auto it = running().windows.find(label);
    if (it == running().windows.end()) return Status(format(kWindowNotFound, label));
    it->second.close_question = std::move(question);
    return Status();
  };
  return ops;
}

}  // namespace shell
