#include "shell/src/gtk/caret_blink.h"

#include <gtk/gtk.h>

namespace qh::shell {
namespace {

constexpr char kBlink[] = "gtk-cursor-blink";
constexpr char kBlinkTimeout[] = "gtk-cursor-blink-timeout";

struct IdleBlink {
  GtkSettings* settings;
  unsigned timeout_seconds;
  unsigned timer = 0;
  bool stopped = false;
};

gboolean stop_blinking(gpointer data) {
  auto* idle = static_cast<IdleBlink*>(data);
  idle->timer = 0;
  idle->stopped = true;
  g_object_set(idle->settings, kBlink, FALSE, nullptr);
  return G_SOURCE_REMOVE;
}

void restart(IdleBlink& idle) {
  if (idle.timer != 0) g_source_remove(idle.timer);
  idle.timer = g_timeout_add_seconds(idle.timeout_seconds, &stop_blinking, &idle);
  if (idle.stopped) {
    idle.stopped = false;
    g_object_set(idle.settings, kBlink, TRUE, nullptr);
  }
}

gboolean on_event(GtkEventControllerLegacy*, GdkEvent* event, gpointer data) {
  switch (gdk_event_get_event_type(event)) {
    case GDK_KEY_PRESS:
    case GDK_BUTTON_PRESS:
    case GDK_TOUCH_BEGIN:
      restart(*static_cast<IdleBlink*>(data));
      break;
    default:
      break;
  }
  return GDK_EVENT_PROPAGATE;
}

void forget(gpointer data, GClosure*) {
  auto* idle = static_cast<IdleBlink*>(data);
  if (idle->timer != 0) g_source_remove(idle->timer);
  if (idle->stopped) g_object_set(idle->settings, kBlink, TRUE, nullptr);
  delete idle;
}

}  // namespace

void stop_caret_blink_when_idle(GtkWindow* window) {
  GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(window));
  gboolean blinks = FALSE;
  int timeout_seconds = 0;
  g_object_get(settings, kBlink, &blinks, kBlinkTimeout, &timeout_seconds, nullptr);
  // G_MAXINT is the toolkit's "never stop".
  if (!blinks || timeout_seconds <= 0 || timeout_seconds == G_MAXINT) return;

  auto* idle = new IdleBlink{settings, static_cast<unsigned>(timeout_seconds)};
  GtkEventController* controller = gtk_event_controller_legacy_new();
  gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
  g_signal_connect_data(controller, "event", G_CALLBACK(&on_event), idle, &forget, GConnectFlags{});
  gtk_widget_add_controller(GTK_WIDGET(window), controller);
  restart(*idle);
}

}  // namespace qh::shell
