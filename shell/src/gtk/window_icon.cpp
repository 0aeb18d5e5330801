#include "shell/src/gtk/window_icon.h"

#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <vector>

#include "shell/src/gtk/context.h"

namespace qh::shell {
namespace {

void on_realize(GtkWidget* widget, gpointer data) {
  const auto& icon = *static_cast<const Icon*>(data);
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
  if (!GDK_IS_X11_SURFACE(surface)) return;
  // _NET_WM_ICON: width, height, then one ARGB value per pixel, each in a C long.
  std::vector<unsigned long> value;
  value.reserve(2 + icon.rgba.size() / 4);
  value.push_back(icon.width);
  value.push_back(icon.height);
  for (std::size_t i = 0; i + 3 < icon.rgba.size(); i += 4) {
    value.push_back(static_cast<unsigned long>(icon.rgba[i + 3]) << 24 |
                    static_cast<unsigned long>(icon.rgba[i]) << 16 |
                    static_cast<unsigned long>(icon.rgba[i + 1]) << 8 | icon.rgba[i + 2]);
  }
  GdkDisplay* display = gdk_surface_get_display(surface);
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  XChangeProperty(xdisplay, gdk_x11_surface_get_xid(surface),
                  gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_ICON"), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(value.data()),
                  static_cast<int>(value.size()));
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
