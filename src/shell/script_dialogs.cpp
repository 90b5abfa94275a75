/*
 * Shows a page's script dialogs as GTK message boxes without blocking the main loop.
 * on_script_dialog keeps a reference to WebKit's dialog and returns at once; on_answer later
 * stores the user's answer in it, and on_gone closes it, which lets the script continue. One
 * OpenScriptDialog links the three and lives until the box is destroyed.
 */
#include "shell/script_dialogs.h"

namespace shell {
namespace {

struct OpenScriptDialog {
  WebKitScriptDialog* dialog;
  GtkWidget* entry;  // the prompt's answer, else null
};

// Escape or closing the box arrives here with another response than OK and so counts as refused.
// An alert has no answer to store.
void on_answer(GtkDialog* box, gint response, gpointer data) {
  auto* open = static_cast<OpenScriptDialog*>(data);
  const bool accepted = response == GTK_RESPONSE_OK;
  switch (webkit_script_dialog_get_dialog_type(open->dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(open->dialog, accepted);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // A cancelled prompt answers null: WebKit's answer stays unset.
      if (accepted) webkit_script_dialog_prompt_set_text(open->dialog, gtk_entry_get_text(GTK_ENTRY(open->entry)));
      break;
    default:
      break;
  }
  // This runs on_gone, which deletes open: the answer has to be stored before, and open must not
  // be used after.
  gtk_widget_destroy(GTK_WIDGET(box));
}

// However the box goes (answered, or with its window), the page's script goes on.
void on_gone(GtkWidget*, gpointer data) {
  auto* open = static_cast<OpenScriptDialog*>(data);
  webkit_script_dialog_close(open->dialog);
  webkit_script_dialog_unref(open->dialog);
  delete open;
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  // FALSE leaves this dialog to WebKit's own handler.
  if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return FALSE;
  auto* window = GTK_WINDOW(data);
  const auto flags = GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
  const GtkMessageType kind = type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION;
  const GtkButtonsType buttons = type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL;
  // The message goes in as an argument of "%s", so that a percent sign in the page's text is not
  // read as a format.
  GtkWidget* box = gtk_message_dialog_new(window, flags, kind, buttons, "%s", webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(box), gtk_window_get_title(window));
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  GtkWidget* entry = nullptr;
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), webkit_script_dialog_prompt_get_default_text(dialog));
    // Enter in the entry triggers the default response set above, OK.
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_box_pack_end(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box))), entry, FALSE, FALSE, 0);
  }
  // The reference keeps the dialog valid after this handler returns; on_gone gives it back.
  auto* open = new OpenScriptDialog{webkit_script_dialog_ref(dialog), entry};
  g_signal_connect(box, "response", G_CALLBACK(on_answer), open);
  g_signal_connect(box, "destroy", G_CALLBACK(on_gone), open);
  gtk_widget_show_all(box);
  if (entry) gtk_widget_grab_focus(entry);
  return TRUE;
}

}  // namespace

void show_script_dialogs_in(GtkWindow* window, WebKitWebView* view) {
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), window);
}

}  // namespace shell
