#pragma once

typedef struct _GtkWindow GtkWindow;

namespace qh::shell {

struct Icon;

// Shows `icon` as the window's icon where the windowing system takes pixels for it (X11's
// _NET_WM_ICON, which the toolkit sets from them); elsewhere the desktop's icon for the program
// stands. The pixels are static.
void set_window_icon(GtkWindow* window, const Icon& icon);

}  // namespace qh::shell
