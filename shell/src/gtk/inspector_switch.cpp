#include "shell/src/gtk/inspector_switch.h"

#include <gtk/gtk.h>

namespace qh::shell {
namespace {

// Ctrl+Shift+I and Ctrl+Shift+D, whatever else is held, on any layout: the toolkit's bindings.
[[maybe_unused]] gboolean swallow_inspector_keys(GtkEventControllerKey*, guint keyval, guint,
                                                 GdkModifierType state, gpointer) {
  constexpr auto kChord = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  if ((state & kChord) != kChord) return FALSE;
  const guint key = gdk_keyval_to_lower(keyval);
  return key == GDK_KEY_i || key == GDK_KEY_d;
}

}  // namespace

void refuse_inspector_at_start() {
#ifndef QH_AUTOMATION
  g_unsetenv("GTK_DEBUG");
#endif
}

void refuse_inspector_keys([[maybe_unused]] GtkWindow* window) {
#ifndef QH_AUTOMATION
  // Taken in the capture phase, before the window's own key bindings see them.
  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect(keys, "key-pressed", G_CALLBACK(swallow_inspector_keys), nullptr);
  gtk_widget_add_controller(GTK_WIDGET(window), keys);
#endif
}

}  // namespace qh::shell
