#include "shell/src/gtk/painting.h"

#include <glib.h>

namespace qh::shell {

void draw_windows_without_gl() {
  g_setenv("GDK_DEBUG", "gl-disable", FALSE);
}

}  // namespace qh::shell
