#include "shell/src/gtk/drop_guard.h"

#include <webkit/webkit.h>

#include <string_view>

namespace qh::shell {
namespace {

// The names plain text goes by: its media types and the X selection targets that carry it.
bool is_plain_text(std::string_view type) {
  return type.starts_with("text/plain") || type == "UTF8_STRING" || type == "STRING" ||
         type == "TEXT" || type == "COMPOUND_TEXT";
}

// Judged by the media types the drop offers; the types the toolkit lists beside them (a string,
// a text buffer, a file list) are only what it could make of those.
bool offers_only_plain_text(GdkContentFormats* formats) {
  gsize count = 0;
  const char* const* types = gdk_content_formats_get_mime_types(formats, &count);
  for (gsize i = 0; i < count; ++i) {
    if (!is_plain_text(types[i])) return false;
  }
  return count > 0;
}

gboolean on_accept(GtkDropTargetAsync*, GdkDrop* drop, gpointer) {
  return !offers_only_plain_text(gdk_drop_get_formats(drop));
}

gboolean on_drop(GtkDropTargetAsync*, GdkDrop* drop, double, double, gpointer) {
  gdk_drop_finish(drop, static_cast<GdkDragAction>(0));
  return TRUE;  // handled: the engine's own drop target never gets it
}

}  // namespace

void guard_drops(WebKitWebView* view) {
  // In the capture phase this target sees a drop before the engine's target on the same view.
  GdkContentFormats* any = gdk_content_formats_new(nullptr, 0);
  GtkDropTargetAsync* target = gtk_drop_target_async_new(
      any, static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(target), GTK_PHASE_CAPTURE);
  g_signal_connect(target, "accept", G_CALLBACK(on_accept), nullptr);
  g_signal_connect(target, "drop", G_CALLBACK(on_drop), nullptr);
  gtk_widget_add_controller(GTK_WIDGET(view), GTK_EVENT_CONTROLLER(target));
}

}  // namespace qh::shell
