#include "shell/src/gtk/script_dialog.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace qh::shell {
namespace {

constexpr char kCancel[] = "Abbrechen";
constexpr char kOk[] = "OK";

// The page waits until the engine's dialog is closed, so it is closed however our dialog ends:
// answered, cancelled, or destroyed with its window.
void close_script_dialog(gpointer dialog) {
  auto* script_dialog = static_cast<WebKitScriptDialog*>(dialog);
  webkit_script_dialog_close(script_dialog);
  webkit_script_dialog_unref(script_dialog);
}

bool is_confirm(WebKitScriptDialogType type) {
  return type == WEBKIT_SCRIPT_DIALOG_CONFIRM || type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM;
}

// An alert or a confirmation answered with `confirmed`.
void answer(WebKitScriptDialog* script_dialog, bool confirmed) {
  if (is_confirm(webkit_script_dialog_get_dialog_type(script_dialog)))
    webkit_script_dialog_confirm_set_confirmed(script_dialog, confirmed);
}

// A confirmation's default is "Abbrechen": the page asks before it deletes, and an Enter pressed
// out of habit must not answer yes.
#if GTK_CHECK_VERSION(4, 10, 0)

void on_alert_chosen(GObject* alert, GAsyncResult* result, gpointer script_dialog) {
  GError* error = nullptr;
  const int button = gtk_alert_dialog_choose_finish(GTK_ALERT_DIALOG(alert), result, &error);
  g_clear_error(&error);  // dismissed with its window: a cancel
  answer(static_cast<WebKitScriptDialog*>(script_dialog), button == 1);  // "OK" of a confirmation
  close_script_dialog(script_dialog);
}

void ask_alert_or_confirm(GtkWindow* window, WebKitScriptDialog* script_dialog) {
  const bool has_cancel = is_confirm(webkit_script_dialog_get_dialog_type(script_dialog));
  GtkAlertDialog* alert =
      gtk_alert_dialog_new("%s", webkit_script_dialog_get_message(script_dialog));
  const char* const both[] = {kCancel, kOk, nullptr};
  const char* const ok_only[] = {kOk, nullptr};
  gtk_alert_dialog_set_buttons(alert, has_cancel ? both : ok_only);
  // Escape and the window's close button answer the first button: "Abbrechen", or an alert's OK.
  gtk_alert_dialog_set_cancel_button(alert, 0);
  gtk_alert_dialog_set_default_button(alert, 0);
  gtk_alert_dialog_set_modal(alert, TRUE);
  // Destroyed with its window, the dialog would never report back; cancelled, it does.
  GCancellable* cancellable = g_cancellable_new();
  g_signal_connect_object(window, "destroy", G_CALLBACK(&g_cancellable_cancel), cancellable,
                          G_CONNECT_SWAPPED);
  gtk_alert_dialog_choose(alert, window, cancellable, &on_alert_chosen,
                          webkit_script_dialog_ref(script_dialog));
  g_object_unref(cancellable);
  g_object_unref(alert);
}

#else  // GTK 4.8 has no GtkAlertDialog.

constexpr char kScriptDialogKey[] = "qh-script-dialog";

void on_message_response(GtkDialog* dialog, int response, gpointer) {
  auto* script_dialog =
      static_cast<WebKitScriptDialog*>(g_object_get_data(G_OBJECT(dialog), kScriptDialogKey));
  answer(script_dialog, response == GTK_RESPONSE_OK);
  gtk_window_destroy(GTK_WINDOW(dialog));
}

void ask_alert_or_confirm(GtkWindow* window, WebKitScriptDialog* script_dialog) {
  const bool has_cancel = is_confirm(webkit_script_dialog_get_dialog_type(script_dialog));
  GtkWidget* dialog = gtk_message_dialog_new(
      window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      has_cancel ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s",
      webkit_script_dialog_get_message(script_dialog));
  gtk_window_set_title(GTK_WINDOW(dialog), gtk_window_get_title(window));
  if (has_cancel) gtk_dialog_add_button(GTK_DIALOG(dialog), kCancel, GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), kOk, GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog),
                                  has_cancel ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_OK);
  g_object_set_data_full(G_OBJECT(dialog), kScriptDialogKey,
                         webkit_script_dialog_ref(script_dialog), &close_script_dialog);
  // Escape and the window's close button answer GTK_RESPONSE_DELETE_EVENT: a cancel.
  g_signal_connect(dialog, "response", G_CALLBACK(&on_message_response), nullptr);
  gtk_window_present(GTK_WINDOW(dialog));
}

#endif

// The prompt: no toolkit dialog carries a text field, so it is a small window of its own.
constexpr char kPromptScriptDialogKey[] = "qh-prompt-script-dialog";
constexpr char kPromptEntryKey[] = "qh-prompt-entry";

void on_prompt_ok(GtkButton*, gpointer prompt_window) {
  auto* prompt = static_cast<GtkWindow*>(prompt_window);
  auto* script_dialog =
      static_cast<WebKitScriptDialog*>(g_object_get_data(G_OBJECT(prompt), kPromptScriptDialogKey));
  auto* entry = GTK_EDITABLE(g_object_get_data(G_OBJECT(prompt), kPromptEntryKey));
  webkit_script_dialog_prompt_set_text(script_dialog, gtk_editable_get_text(entry));
  gtk_window_destroy(prompt);
}

// Without a text set, the page's prompt returns null, as for a cancelled one.
gboolean on_prompt_close_request(GtkWindow* prompt, gpointer) {
  gtk_window_destroy(prompt);
  return TRUE;
}

GtkWidget* prompt_button(GtkWindow* prompt, const char* label, GCallback on_clicked) {
  GtkWidget* button = gtk_button_new_with_label(label);
  gtk_widget_set_hexpand(button, TRUE);
  g_signal_connect(button, "clicked", on_clicked, prompt);
  return button;
}

void ask_prompt(GtkWindow* window, WebKitScriptDialog* script_dialog) {
  auto* prompt = GTK_WINDOW(gtk_window_new());
  gtk_window_set_transient_for(prompt, window);
  gtk_window_set_destroy_with_parent(prompt, TRUE);
  gtk_window_set_modal(prompt, TRUE);
  gtk_window_set_resizable(prompt, FALSE);
  gtk_window_set_title(prompt, gtk_window_get_title(window));

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_margin_top(column, 18);
  gtk_widget_set_margin_bottom(column, 18);
  gtk_widget_set_margin_start(column, 18);
  gtk_widget_set_margin_end(column, 18);
  GtkWidget* question = gtk_label_new(webkit_script_dialog_get_message(script_dialog));
  gtk_label_set_wrap(GTK_LABEL(question), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(question), 50);
  gtk_box_append(GTK_BOX(column), question);
  GtkWidget* entry = gtk_entry_new();
  gtk_editable_set_text(GTK_EDITABLE(entry),
                        webkit_script_dialog_prompt_get_default_text(script_dialog));
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  gtk_box_append(GTK_BOX(column), entry);
  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_box_set_homogeneous(GTK_BOX(buttons), TRUE);
  gtk_box_append(GTK_BOX(buttons),
                 prompt_button(prompt, kCancel, G_CALLBACK(+[](GtkButton*, gpointer p) {
                                 gtk_window_close(static_cast<GtkWindow*>(p));
                               })));
  GtkWidget* ok = prompt_button(prompt, kOk, G_CALLBACK(&on_prompt_ok));
  gtk_box_append(GTK_BOX(buttons), ok);
  gtk_box_append(GTK_BOX(column), buttons);
  gtk_window_set_child(prompt, column);
  // Enter in the field takes the text typed; Escape cancels, as the window's close button does.
  gtk_window_set_default_widget(prompt, ok);
  GtkEventController* keys = gtk_shortcut_controller_new();
  gtk_shortcut_controller_add_shortcut(
      GTK_SHORTCUT_CONTROLLER(keys),
      gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType{}),
                       gtk_named_action_new("window.close")));
  gtk_widget_add_controller(GTK_WIDGET(prompt), keys);

  g_object_set_data_full(G_OBJECT(prompt), kPromptScriptDialogKey,
                         webkit_script_dialog_ref(script_dialog), &close_script_dialog);
  g_object_set_data(G_OBJECT(prompt), kPromptEntryKey, entry);
  g_signal_connect(prompt, "close-request", G_CALLBACK(&on_prompt_close_request), nullptr);
  gtk_window_set_focus(prompt, entry);
  gtk_window_present(prompt);
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* script_dialog, gpointer window_ptr) {
  auto* window = static_cast<GtkWindow*>(window_ptr);
  if (webkit_script_dialog_get_dialog_type(script_dialog) == WEBKIT_SCRIPT_DIALOG_PROMPT)
    ask_prompt(window, script_dialog);
  else
    ask_alert_or_confirm(window, script_dialog);
  return TRUE;
}

}  // namespace

void answer_script_dialogs_in(GtkWindow* window, WebKitWebView* view) {
  g_signal_connect(view, "script-dialog", G_CALLBACK(&on_script_dialog), window);
}

}  // namespace qh::shell
