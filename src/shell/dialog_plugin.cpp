#include "shell/dialog_plugin.h"

#include <gtk/gtk.h>

#include <cstdlib>

#include "shell/args.h"
#include "shell/dialog_folder.h"
#include "shell/dialog_texts.h"
#include "shell/gtk_windows.h"

namespace shell {
namespace {

constexpr const char* kTestAnswerVariable = "RAMU_TEST_DIALOG_ANSWER";

// One pattern per extension, matched without regard to letter case.
void add_filters(GtkFileChooser* chooser, const nlohmann::json& options) {
  const auto filters = options.find("filters");
  if (filters == options.end() || !filters->is_array()) return;
  for (const nlohmann::json& entry : *filters) {
    if (!entry.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, option_text(entry, "name").c_str());
    const auto extensions = entry.find("extensions");
    if (extensions != entry.end() && extensions->is_array()) {
      for (const nlohmann::json& extension : *extensions) {
        if (!extension.is_string()) continue;
        std::string pattern = "*.";
        for (const char c : extension.get<std::string>()) {
          const bool letter = g_ascii_isalpha(c);
          pattern += letter ? std::string("[") + g_ascii_tolower(c) + g_ascii_toupper(c) + "]" : std::string(1, c);
        }
        gtk_file_filter_add_pattern(filter, pattern.c_str());
      }
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// A dialog starts in the folder last chosen from unless its default path names another; a chooser given no
// folder would start among the recent files or in the working folder.
void apply_default_path(GtkFileChooser* chooser, const std::string& path, bool save, const std::string& start) {
  gtk_file_chooser_set_current_folder(chooser, start.c_str());
  if (path.empty()) return;
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
  } else if (g_path_is_absolute(path.c_str())) {
    gchar* folder = g_path_get_dirname(path.c_str());
    gchar* name = g_path_get_basename(path.c_str());
    gtk_file_chooser_set_current_folder(chooser, folder);
    if (save) gtk_file_chooser_set_current_name(chooser, name);
    g_free(folder);
    g_free(name);
  } else if (save) {
    gtk_file_chooser_set_current_name(chooser, path.c_str());
  }
}

// What the page receives: null when cancelled, a path, or a list of paths for a multiple open.
Json chosen(GtkFileChooser* chooser, bool multiple) {
  GSList* files = gtk_file_chooser_get_filenames(chooser);
  Json paths = Json::array();
  for (GSList* item = files; item; item = item->next) {
    paths.push_back(std::string(static_cast<char*>(item->data)));
    g_free(item->data);
  }
  g_slist_free(files);
  if (paths.empty()) return nullptr;
  return multiple ? paths : paths.front();
}

// The folder an answer chose from: a chosen folder itself, else the first chosen file's folder.
std::string chosen_folder(const Json& answer, bool directory) {
  const Json& first = answer.is_array() ? answer.front() : answer;
  if (!first.is_string()) return {};
  const std::string path = first.get<std::string>();
  if (directory) return path;
  gchar* folder = g_path_get_dirname(path.c_str());
  std::string text = folder;
  g_free(folder);
  return text;
}

// The chooser inside a file dialog, found among all its children.
GtkWidget* chooser_widget(GtkWidget* widget) {
  if (GTK_IS_FILE_CHOOSER_WIDGET(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GtkWidget* found = nullptr;
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* child, gpointer data) {
        auto* result = static_cast<GtkWidget**>(data);
        if (!*result) *result = chooser_widget(child);
      },
      &found);
  return found;
}

// Shows the location entry of an open dialog from the start, with the keyboard focus in it: typed text, a name
// or a whole path, goes into the entry and Enter answers with it. Otherwise a letter starts a search, and a "/"
// opens the entry but hands it the next key before the entry can take keys, so that key is lost.
void show_location_entry(GtkWidget* dialog) {
  if (GtkWidget* chooser = chooser_widget(dialog)) g_signal_emit_by_name(chooser, "location-popup", "");
}

constexpr const char* kEnterAnswers = "ramu-enter-answers";

// The chooser makes its accept button sensitive only a moment after the last key press in its location entry;
// Enter pressed before that would find the button insensitive and do nothing.
void on_entry_activate(GtkEntry* entry, gpointer dialog) {
  if (gtk_entry_get_text_length(entry) == 0) return;
  if (GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT)) {
    gtk_widget_set_sensitive(accept, TRUE);
  }
}

// Every text entry that takes the focus (the chooser makes its location entry anew when it shows it again)
// answers Enter with the text typed; the search entry keeps its own Enter.
void on_set_focus(GtkWindow* dialog, GtkWidget* focus, gpointer) {
  if (!focus || !GTK_IS_ENTRY(focus) || GTK_IS_SEARCH_ENTRY(focus)) return;
  if (g_object_get_data(G_OBJECT(focus), kEnterAnswers)) return;
  g_object_set_data(G_OBJECT(focus), kEnterAnswers, GINT_TO_POINTER(1));
  g_signal_connect(focus, "activate", G_CALLBACK(on_entry_activate), dialog);
}

struct PendingDialog {
  Invocation call;
  bool multiple;
  bool directory;
};

void on_response(GtkDialog* dialog, int response, gpointer data) {
  const auto* pending = static_cast<PendingDialog*>(data);
  const Json answer = response == GTK_RESPONSE_ACCEPT ? chosen(GTK_FILE_CHOOSER(dialog), pending->multiple) : Json();
  if (!answer.is_null()) remember_dialog_folder(*pending->call.app->config, chosen_folder(answer, pending->directory));
  pending->call.reply.settle(success(answer));
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void run_file_dialog(Invocation call, bool save) {
  const nlohmann::json& options = arg_options(call);
  const bool multiple = !save && option_bool(options, "multiple", false);
  const bool directory = !save && option_bool(options, "directory", false);
  if (const char* answer = std::getenv(kTestAnswerVariable)) {
    const Json path = *answer ? Json(answer) : Json();
    call.reply.settle(success(multiple && !path.is_null() ? Json::array({path}) : path));
    return;
  }
  const GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                  : GTK_FILE_CHOOSER_ACTION_OPEN;
  const DialogTexts texts = dialog_texts(option_text(options, "language"), save);
  const std::string title = option_text(options, "title");
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title.empty() ? texts.title.c_str() : title.c_str(), gtk_window_by_label(call.window), action,
      texts.cancel.c_str(), GTK_RESPONSE_CANCEL, texts.accept.c_str(), GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, options);
  apply_default_path(chooser, option_text(options, "defaultPath"), save, dialog_start_folder(*call.app->config));

  g_signal_connect_data(dialog, "response", G_CALLBACK(on_response),
                        new PendingDialog{std::move(call), multiple, directory},
                        [](gpointer data, GClosure*) { delete static_cast<PendingDialog*>(data); },
                        GConnectFlags(0));
  g_signal_connect(dialog, "set-focus", G_CALLBACK(on_set_focus), nullptr);
  // The chooser takes its location mode from GTK's settings when it is shown: the entry is asked for after.
  gtk_widget_show(dialog);
  if (!save) show_location_entry(dialog);
}

}  // namespace

Plugin dialog_plugin() {
  Plugin plugin{"dialog", {}, {}, {}};
  plugin.commands["open"] = [](Invocation call) { run_file_dialog(std::move(call), false); };
  plugin.commands["save"] = [](Invocation call) { run_file_dialog(std::move(call), true); };
  return plugin;
}

void show_message_box(const std::string& title, const std::string& text) {
  GtkWidget* box = gtk_message_dialog_new(gtk_window_by_label("main"), GTK_DIALOG_DESTROY_WITH_PARENT,
                                          GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), title.c_str());
  g_signal_connect(box, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(box);
}

}  // namespace shell
