#include "shell/src/gtk/script_dialog.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace qh::shell {
namespace {

constexpr char kScriptDialogKey[] = "qh-script-dialog";
constexpr char kPromptEntryKey[] = "qh-prompt-entry";

// The page waits until the engine's dialog is closed, so it is closed however our dialog ends:
// answered, cancelled, or destroyed with its window.
void close_script_dialog(gpointer dialog) {
  auto* script_dialog = static_cast<WebKitScriptDialog*>(dialog);
  webkit_script_dialog_close(script_dialog);
  webkit_script_dialog_unref(script_dialog);
}

void on_response(GtkDialog* dialog, int response, gpointer) {
  auto* script_dialog =
      static_cast<WebKitScriptDialog*>(g_object_get_data(G_OBJECT(dialog), kScriptDialogKey));
  const bool confirmed = response == GTK_RESPONSE_OK;
  switch (webkit_script_dialog_get_dialog_type(script_dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(script_dialog, confirmed);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // Without a text set, the page's prompt returns null, as for a cancelled one.
      if (confirmed) {
        auto* entry = GTK_EDITABLE(g_object_get_data(G_OBJECT(dialog), kPromptEntryKey));
        webkit_script_dialog_prompt_set_text(script_dialog, gtk_editable_get_text(entry));
      }
      break;
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      break;
  }
  gtk_window_destroy(GTK_WINDOW(dialog));
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* script_dialog, gpointer window_ptr) {
  auto* window = static_cast<GtkWindow*>(window_ptr);
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(script_dialog);
  GtkWidget* dialog = gtk_message_dialog_new(
      window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
      GTK_BUTTONS_NONE, "%s", webkit_script_dialog_get_message(script_dialog));
  gtk_window_set_title(GTK_WINDOW(dialog), gtk_window_get_title(window));
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT)
    gtk_dialog_add_button(GTK_DIALOG(dialog), "Abbrechen", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), "OK", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    GtkWidget* entry = gtk_entry_new();
    gtk_editable_set_text(GTK_EDITABLE(entry),
                          webkit_script_dialog_prompt_get_default_text(script_dialog));
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_box_append(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))), entry);
    g_object_set_data(G_OBJECT(dialog), kPromptEntryKey, entry);
  }
  g_object_set_data_full(G_OBJECT(dialog), kScriptDialogKey,
                         webkit_script_dialog_ref(script_dialog), &close_script_dialog);
  // Escape and the window's close button answer GTK_RESPONSE_DELETE_EVENT: a cancel.
  g_signal_connect(dialog, "response", G_CALLBACK(&on_response), nullptr);
  gtk_window_present(GTK_WINDOW(dialog));
  return TRUE;
}

}  // namespace

void answer_script_dialogs_in(GtkWindow* window, WebKitWebView* view) {
  g_signal_connect(view, "script-dialog", G_CALLBACK(&on_script_dialog), window);
}

}  // namespace qh::shell
