#include "shell/src/gtk/focus_cycle.h"

#include <webkit/webkit.h>

#include <string>

namespace qh::shell {
namespace {

// The page's controls in the order Tab visits them: those with a positive tabindex by that index,
// then the rest in document order; disabled, inert, hidden and unrendered ones are skipped. It
// reads `backward` and runs in a block and a script world of its own, out of the page's reach.
constexpr const char* kFocusEndScript = R"js(
  const candidates = document.querySelectorAll(
    'a[href], area[href], button, input, select, textarea, summary, iframe, [tabindex], [contenteditable]');
  const reachable = [...candidates].filter((element) =>
    element.tabIndex >= 0 && !element.disabled && !element.closest('[inert]') &&
    !(element instanceof HTMLInputElement && element.type === 'hidden') &&
    element.getClientRects().length > 0 && getComputedStyle(element).visibility === 'visible');
  const ordered = [
    ...reachable.filter((element) => element.tabIndex > 0).sort((a, b) => a.tabIndex - b.tabIndex),
    ...reachable.filter((element) => element.tabIndex === 0),
  ];
  ordered.at(backward ? -1 : 0)?.focus();
)js";

constexpr const char* kScriptWorld = "focus-cycle";

bool is_tab(unsigned keyval) {
  return keyval == GDK_KEY_Tab || keyval == GDK_KEY_ISO_Left_Tab || keyval == GDK_KEY_KP_Tab;
}

}  // namespace

FocusCycle::FocusCycle(GtkWindow* window, WebKitWebView* view)
    : window_(window), view_(view), keys_(gtk_event_controller_key_new()) {
  // Seen before the view gets the key, and left to it.
  gtk_event_controller_set_propagation_phase(keys_, GTK_PHASE_CAPTURE);
  g_signal_connect(keys_, "key-pressed", G_CALLBACK(&FocusCycle::on_key_pressed), this);
  gtk_widget_add_controller(GTK_WIDGET(window_), keys_);  // the window owns it
  focus_handler_ = g_signal_connect(window_, "notify::focus-widget",
                                    G_CALLBACK(&FocusCycle::on_focus_moved), this);
}

FocusCycle::~FocusCycle() {
  if (give_back_source_ != 0) g_source_remove(give_back_source_);
  g_signal_handler_disconnect(window_, focus_handler_);
  gtk_widget_remove_controller(GTK_WIDGET(window_), keys_);
}

int FocusCycle::on_key_pressed(GtkEventControllerKey*, unsigned keyval, unsigned, int modifiers,
                               void* self_ptr) {
  auto* self = static_cast<FocusCycle*>(self_ptr);
  self->last_key_was_tab_ = is_tab(keyval);
  self->tab_backward_ = keyval == GDK_KEY_ISO_Left_Tab || (modifiers & GDK_SHIFT_MASK) != 0;
  return FALSE;
}

void FocusCycle::on_focus_moved(GtkWindow*, GParamSpec*, void* self_ptr) {
  auto* self = static_cast<FocusCycle*>(self_ptr);
  GtkWidget* focus = gtk_window_get_focus(self->window_);
  if (focus == GTK_WIDGET(self->view_)) return;
  // A popup of the page (a select's list) is a surface of its own and keeps its focus.
  if (focus != nullptr && gtk_widget_get_native(focus) != GTK_NATIVE(self->window_)) return;
  // The toolkit is still walking its focus chain: take the focus back once it is done.
  if (self->give_back_source_ == 0)
    self->give_back_source_ = g_idle_add(&FocusCycle::give_focus_back, self);
}

int FocusCycle::give_focus_back(void* self_ptr) {
  auto* self = static_cast<FocusCycle*>(self_ptr);
  self->give_back_source_ = 0;
  GtkWidget* focus = gtk_window_get_focus(self->window_);
  if (focus == GTK_WIDGET(self->view_)) return G_SOURCE_REMOVE;
  if (focus != nullptr && gtk_widget_get_native(focus) != GTK_NATIVE(self->window_))
    return G_SOURCE_REMOVE;
  gtk_widget_grab_focus(GTK_WIDGET(self->view_));
  // Only a Tab walks off the page's end; other losses of focus leave the page's own as it was.
  if (self->last_key_was_tab_) {
    const std::string script = std::string("{ const backward = ") +
                               (self->tab_backward_ ? "true" : "false") + ";" + kFocusEndScript +
                               "}";
    webkit_web_view_evaluate_javascript(self->view_, script.c_str(), -1, kScriptWorld, nullptr,
                                        nullptr, nullptr, nullptr);
  }
  return G_SOURCE_REMOVE;
}

}  // namespace qh::shell
