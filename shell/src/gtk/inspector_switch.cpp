#include "shell/src/gtk/inspector_switch.h"

#include <gtk/gtk.h>

namespace qh::shell {
namespace {

[[maybe_unused]] gboolean refuse(GtkWindow*, gboolean, gpointer) {
  return TRUE;  // handled: the toolkit's own handler, which opens the Inspector, does not run
}

}  // namespace

void refuse_inspector_at_start() {
#ifndef QH_AUTOMATION
  g_unsetenv("GTK_DEBUG");
#endif
}

void refuse_inspector_keys([[maybe_unused]] GtkWindow* window) {
#ifndef QH_AUTOMATION
  g_signal_connect(window, "enable-debugging", G_CALLBACK(refuse), nullptr);
#endif
}

}  // namespace qh::shell
