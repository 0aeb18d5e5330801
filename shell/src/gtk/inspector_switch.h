#pragma once

typedef struct _GtkWindow GtkWindow;

namespace qh::shell {

// The toolkit's Inspector shows and changes every widget and setting of a window, the page's
// included; the shipped program never opens it, whatever the desktop asks for. Builds with the
// automation mode, never shipped, keep it for their developers.

// Before the toolkit starts: a GTK_DEBUG that asks for the Inspector at start-up is dropped.
void refuse_inspector_at_start();

// Takes the Inspector's keys (Ctrl+Shift+I, Ctrl+Shift+D), which the desktop's settings may
// have turned on, from `window` before its own bindings see them; neither the window nor the
// page gets them. Main thread.
void refuse_inspector_keys(GtkWindow* window);

}  // namespace qh::shell
