#include "shell/src/gtk/painting.h"

#include <glib.h>

#include <array>
#include <string_view>
#include <vector>

namespace qh::shell {
namespace {

struct Setting {
  const char* name;
  const char* value;
};

constexpr std::array kSettings{
    Setting{"GDK_DEBUG", "gl-disable"},
    // The web view paints its page on the CPU whatever this says; without it, creating the web
    // context probes the GPU paths that the view never takes (an EGL display, the DMA-BUF
    // formats, a GBM device), which loads the GL driver and holds the web process's launch up
    // by a few hundred milliseconds.
    Setting{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
};

// The names this process set itself, as opposed to those the user had set.
std::vector<const char*>& set_here() {
  static std::vector<const char*> names;
  return names;
}

}  // namespace

void draw_windows_without_gl() {
  for (const Setting& setting : kSettings) {
    if (g_getenv(setting.name) != nullptr) continue;
    g_setenv(setting.name, setting.value, TRUE);
    set_here().push_back(setting.name);
  }
}

GAppLaunchContext* launch_context_without_painting_settings() {
  GAppLaunchContext* context = g_app_launch_context_new();
  for (const char* name : set_here()) g_app_launch_context_unsetenv(context, name);
  return context;
}

void forget_painting_settings() {
  for (const char* name : set_here()) g_unsetenv(name);
  set_here().clear();
}

}  // namespace qh::shell
