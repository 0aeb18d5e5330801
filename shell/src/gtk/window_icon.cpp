#include "shell/src/gtk/window_icon.h"

#include <gtk/gtk.h>

#include "shell/src/gtk/context.h"

namespace qh::shell {
namespace {

void on_realize(GtkWidget* widget, gpointer data) {
  const auto& icon = *static_cast<const Icon*>(data);
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
  if (!GDK_IS_TOPLEVEL(surface)) return;
  // The pixels are the program's own and outlive every window: the bytes are not copied.
  GBytes* pixels = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
  GdkTexture* texture = gdk_memory_texture_new(icon.width, icon.height, GDK_MEMORY_R8G8B8A8, pixels,
                                               static_cast<gsize>(icon.width) * 4);
  g_bytes_unref(pixels);
  GList* icons = g_list_append(nullptr, texture);
  gdk_toplevel_set_icon_list(GDK_TOPLEVEL(surface), icons);
  g_list_free(icons);
  g_object_unref(texture);
}

}  // namespace

void set_window_icon(GtkWindow* window, const Icon& icon) {
  if (icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4 ||
      icon.rgba.empty()) {
    return;
  }
  g_signal_connect(window, "realize", G_CALLBACK(on_realize), const_cast<Icon*>(&icon));
}

}  // namespace qh::shell
