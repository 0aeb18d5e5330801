#pragma once

namespace qh::shell {

// Has GTK draw the window without OpenGL; to be called before GTK opens the display. The window
// holds nothing but the web view, which paints on the CPU (see WebWindow), so GL would only copy
// finished pictures, after loading the GL driver and compiling shaders, which delays the first
// frame by seconds where the GL is software. A GDK_DEBUG that the user set is left alone.
void draw_windows_without_gl();

}  // namespace qh::shell
