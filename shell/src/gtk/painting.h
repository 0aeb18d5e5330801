#pragma once

#include <gio/gio.h>

namespace qh::shell {

// Has GTK draw the window, and WebKit compose the page, without OpenGL; to be called before GTK
// opens the display and before the web context exists. The window holds nothing but the web
// view, which paints on the CPU (see WebWindow), so GL would only copy finished pictures, after
// loading the GL driver and compiling shaders, which delays the first frame by seconds where the
// GL is software. A GDK_DEBUG or WEBKIT_DISABLE_COMPOSITING_MODE that the user set is left alone.
void draw_windows_without_gl();

// A launch context for other programs (the browser that opens a link) without the settings that
// draw_windows_without_gl made itself: they are this window's, and would slow a browser down.
// The caller owns the context.
GAppLaunchContext* launch_context_without_painting_settings();

// Takes the settings that draw_windows_without_gl made itself out of this process's environment,
// so that a program this process turns into (a restart) starts with the user's own.
void forget_painting_settings();

}  // namespace qh::shell
