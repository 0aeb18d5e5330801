#pragma once

typedef struct _GtkWindow GtkWindow;

namespace qh::shell {

// Lets the caret of the web view in `window` blink as in the desktop's own text fields: after
// gtk-cursor-blink-timeout seconds without a key or button pressed in the window it stops
// blinking and stays lit, and the next press starts it again. The web engine honours only
// whether the caret blinks and how fast, and would blink for as long as a field has the focus:
// each blink repaints the window, on the CPU path a copy of the whole window. Nothing happens
// where the user's settings have the caret never blink or never stop. Lives as long as `window`.
void stop_caret_blink_when_idle(GtkWindow* window);

}  // namespace qh::shell
