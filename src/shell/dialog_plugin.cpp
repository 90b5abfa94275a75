#include "shell/dialog_plugin.h"

#include <gtk/gtk.h>

#include <cstdlib>

#include "shell/args.h"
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

void apply_default_path(GtkFileChooser* chooser, const std::string& path, bool save) {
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

struct PendingDialog {
  Invocation call;
  bool multiple;
};

void on_response(GtkDialog* dialog, int response, gpointer data) {
  const auto* pending = static_cast<PendingDialog*>(data);
  pending->call.reply.settle(
      success(response == GTK_RESPONSE_ACCEPT ? chosen(GTK_FILE_CHOOSER(dialog), pending->multiple) : Json()));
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
  const std::string title = option_text(options, "title");
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title.empty() ? (save ? "Speichern" : "Öffnen") : title.c_str(), gtk_window_by_label(call.window), action,
      "_Abbrechen", GTK_RESPONSE_CANCEL, save ? "_Speichern" : "_Öffnen", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, options);
  apply_default_path(chooser, option_text(options, "defaultPath"), save);

  g_signal_connect_data(dialog, "response", G_CALLBACK(on_response), new PendingDialog{std::move(call), multiple},
                        [](gpointer data, GClosure*) { delete static_cast<PendingDialog*>(data); },
                        GConnectFlags(0));
  gtk_widget_show(dialog);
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
