// The page's alert, confirm and prompt in a real web view, answered through the window's own
// dialogs as a user would: the dialog is found among the toplevels and its buttons activated.
#include "shell/src/gtk/script_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>
#include <string_view>
#include <vector>

#include "harness/xvfb.h"
#include "shell/tests/gtk/page_script.h"

namespace qh::shell {
namespace {

using testing::spin_until;

void collect_buttons(GtkWidget* widget, std::vector<GtkButton*>& buttons) {
  if (GTK_IS_BUTTON(widget) && gtk_widget_get_visible(widget))
    buttons.push_back(GTK_BUTTON(widget));
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
       child = gtk_widget_get_next_sibling(child))
    collect_buttons(child, buttons);
}

std::vector<std::string> labels(const std::vector<GtkButton*>& buttons) {
  std::vector<std::string> texts;
  for (GtkButton* button : buttons) {
    const char* label = gtk_button_get_label(button);
    texts.emplace_back(label != nullptr ? label : "");
  }
  return texts;
}

GtkButton* button_labelled(GtkWidget* dialog, std::string_view label) {
  std::vector<GtkButton*> buttons;
  collect_buttons(dialog, buttons);
  for (GtkButton* button : buttons) {
    const char* text = gtk_button_get_label(button);
    if (text != nullptr && text == label) return button;
  }
  return nullptr;
}

GtkEditable* first_editable(GtkWidget* widget) {
  if (GTK_IS_EDITABLE(widget)) return GTK_EDITABLE(widget);
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
       child = gtk_widget_get_next_sibling(child)) {
    if (GtkEditable* found = first_editable(child)) return found;
  }
  return nullptr;
}

void collect_label_texts(GtkWidget* widget, std::vector<std::string>& texts) {
  if (GTK_IS_LABEL(widget) && gtk_widget_get_visible(widget))
    texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
       child = gtk_widget_get_next_sibling(child))
    collect_label_texts(child, texts);
}

// What the window's Escape key does: the shortcut bound to it on the window, run as a key press
// would run it (the toolkit's own dialog binds a signal, a window of ours an action).
bool press_escape(GtkWidget* dialog) {
  GListModel* controllers = gtk_widget_observe_controllers(dialog);
  bool pressed = false;
  for (guint i = 0; i < g_list_model_get_n_items(controllers) && !pressed; ++i) {
    auto* controller = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
    if (GTK_IS_SHORTCUT_CONTROLLER(controller)) {
      auto* shortcuts = G_LIST_MODEL(controller);
      for (guint j = 0; j < g_list_model_get_n_items(shortcuts) && !pressed; ++j) {
        auto* shortcut = static_cast<GtkShortcut*>(g_list_model_get_item(shortcuts, j));
        GtkShortcutTrigger* trigger = gtk_shortcut_get_trigger(shortcut);
        if (GTK_IS_KEYVAL_TRIGGER(trigger) &&
            gtk_keyval_trigger_get_keyval(GTK_KEYVAL_TRIGGER(trigger)) == GDK_KEY_Escape &&
            gtk_keyval_trigger_get_modifiers(GTK_KEYVAL_TRIGGER(trigger)) == 0) {
          pressed = gtk_shortcut_action_activate(gtk_shortcut_get_action(shortcut),
                                                 GTK_SHORTCUT_ACTION_EXCLUSIVE, dialog,
                                                 gtk_shortcut_get_arguments(shortcut));
        }
        g_object_unref(shortcut);
      }
    }
    g_object_unref(controller);
  }
  g_object_unref(controllers);
  return pressed;
}

// What Enter does in the dialog as it opened: the key goes to the focused widget (a button, or
// a field that activates the default), else to the window's default.
void press_enter(GtkWidget* dialog) {
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
  if (focus == nullptr || !gtk_widget_activate(focus))
    g_signal_emit_by_name(dialog, "activate-default");
}

// How a test ends the dialog.
enum class Ending { ok, cancel, enter, escape, window_closed };

void end_dialog(GtkWidget* dialog, Ending ending) {
  switch (ending) {
    case Ending::ok:
      gtk_widget_activate(GTK_WIDGET(button_labelled(dialog, "OK")));
      break;
    case Ending::cancel:
      gtk_widget_activate(GTK_WIDGET(button_labelled(dialog, "Abbrechen")));
      break;
    case Ending::enter:
      press_enter(dialog);
      break;
    case Ending::escape:
      ASSERT_TRUE(press_escape(dialog)) << "Escape does nothing in the dialog";
      break;
    case Ending::window_closed:
      gtk_window_close(GTK_WINDOW(dialog));
      break;
  }
}

class ScriptDialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::ensure_display();
    ASSERT_TRUE(gtk_init_check());
  }

  void SetUp() override {
    window_ = GTK_WINDOW(gtk_window_new());
    g_object_ref_sink(window_);
    gtk_window_set_title(window_, "Quillhaven");
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_window_set_child(window_, GTK_WIDGET(view_));
    answer_script_dialogs_in(window_, view_);
    bool loaded = false;
    const gulong handler =
        g_signal_connect(view_, "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                           if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                         }),
                         &loaded);
    webkit_web_view_load_html(view_, "<title>Seite</title><p>Seite</p>", "about:blank");
    gtk_window_present(window_);
    ASSERT_TRUE(spin_until([&] { return loaded; }));
    g_signal_handler_disconnect(view_, handler);
  }

  void TearDown() override {
    gtk_window_destroy(window_);
    g_object_unref(window_);
  }

  using Outcome = testing::ScriptOutcome;

  void start(const std::string& body, Outcome& outcome) {
    testing::start_script(view_, body, nullptr, outcome);
  }

  // The visible window that is transient for the test's window, if there is one.
  GtkWidget* shown_dialog() const {
    GtkWidget* found = nullptr;
    GListModel* toplevels = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(toplevels) && found == nullptr; ++i) {
      auto* toplevel = GTK_WINDOW(g_list_model_get_item(toplevels, i));
      if (toplevel != window_ && gtk_window_get_transient_for(toplevel) == window_ &&
          gtk_widget_get_visible(GTK_WIDGET(toplevel)))
        found = GTK_WIDGET(toplevel);
      g_object_unref(toplevel);
    }
    return found;
  }

  GtkWidget* wait_for_dialog() const {
    GtkWidget* found = nullptr;
    spin_until([&] { return (found = shown_dialog()) != nullptr; });
    return found;
  }

  static std::vector<std::string> texts_of(GtkWidget* dialog) {
    std::vector<std::string> texts;
    collect_label_texts(dialog, texts);
    return texts;
  }

  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

TEST_F(ScriptDialogs, ThePageIsAskedInTheWindowsOwnDialogAndGetsTheAnswer) {
  struct Case {
    const char* script;
    const char* question;
    std::vector<std::string> buttons;
    const char* default_text;  // of a prompt's field, into which "Grüße" is then typed
    Ending ending;
    const char* page_gets;
  };
  const std::vector<std::string> both{"Abbrechen", "OK"};
  const char* const kConfirm = "return confirm('Diesen Eintrag wirklich löschen?');";
  const char* const kPrompt = "return prompt('Name?', 'Vorschlag');";
  const char* const kAlert = "alert('Gespeichert.'); return 'weiter';";
  const Case cases[] = {
      {kConfirm, "Diesen Eintrag wirklich löschen?", both, nullptr, Ending::ok, "true"},
      {kConfirm, "Diesen Eintrag wirklich löschen?", both, nullptr, Ending::cancel, "false"},
      // Enter, pressed out of habit, does not delete.
      {kConfirm, "Diesen Eintrag wirklich löschen?", both, nullptr, Ending::enter, "false"},
      {kConfirm, "Diesen Eintrag wirklich löschen?", both, nullptr, Ending::escape, "false"},
      {kConfirm, "Diesen Eintrag wirklich löschen?", both, nullptr, Ending::window_closed, "false"},
      {kAlert, "Gespeichert.", {"OK"}, nullptr, Ending::ok, "\"weiter\""},
      {kAlert, "Gespeichert.", {"OK"}, nullptr, Ending::enter, "\"weiter\""},
      {kAlert, "Gespeichert.", {"OK"}, nullptr, Ending::escape, "\"weiter\""},
      {kPrompt, "Name?", both, "Vorschlag", Ending::ok, "\"Grüße\""},
      // Enter in the field takes what was typed.
      {kPrompt, "Name?", both, "Vorschlag", Ending::enter, "\"Grüße\""},
      {kPrompt, "Name?", both, "Vorschlag", Ending::window_closed, "null"},
      {kPrompt, "Name?", both, "Vorschlag", Ending::cancel, "null"},
      {kPrompt, "Name?", both, "Vorschlag", Ending::escape, "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.script) + " ending " + std::to_string(static_cast<int>(c.ending)));
    Outcome outcome;
    start(c.script, outcome);
    GtkWidget* dialog = wait_for_dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(spin_until([&] { return gtk_widget_get_mapped(dialog); }));
    // Titled like the window, or not at all: never with the page's address or title.
    const char* title = gtk_window_get_title(GTK_WINDOW(dialog));
    EXPECT_THAT(std::string(title != nullptr ? title : ""),
                ::testing::AnyOf(std::string(), std::string("Quillhaven")));
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
    EXPECT_THAT(texts_of(dialog), ::testing::Contains(c.question));
    std::vector<GtkButton*> buttons;
    collect_buttons(dialog, buttons);
    EXPECT_EQ(labels(buttons), c.buttons);
    GtkEditable* field = first_editable(dialog);
    if (c.default_text != nullptr) {
      ASSERT_NE(field, nullptr);
      EXPECT_STREQ(gtk_editable_get_text(field), c.default_text);
      gtk_editable_set_text(field, "Grüße");
    } else {
      EXPECT_EQ(field, nullptr);
    }
    // The page waits for the answer.
    EXPECT_FALSE(outcome.done) << outcome.json;
    end_dialog(dialog, c.ending);
    ASSERT_TRUE(spin_until([&] { return outcome.done; }));
    EXPECT_EQ(outcome.json, c.page_gets);
    EXPECT_TRUE(spin_until([&] { return shown_dialog() == nullptr; }));
  }
}

}  // namespace
}  // namespace qh::shell
