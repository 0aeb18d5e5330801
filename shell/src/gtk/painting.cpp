#include "shell/src/gtk/painting.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <array>
#include <string>
#include <vector>

#include "core/src/text/ascii_case.h"
#include "shell/src/gtk/gl_renderer.h"

namespace qh::shell {
namespace {

constexpr char kGdkDebug[] = "GDK_DEBUG";
constexpr char kGskRenderer[] = "GSK_RENDERER";
// Without it, creating the web context probes the GPU paths that a CPU-painted view never takes
// (an EGL display, the DMA-BUF formats, a GBM device), which loads the GL driver and holds the
// web process's launch up by a few hundred milliseconds.
constexpr char kDisableCompositing[] = "WEBKIT_DISABLE_COMPOSITING_MODE";

// Mesa's software rasterizers, as their GL_RENDERER strings name them.
constexpr std::array<std::string_view, 4> kSoftwareRenderers{"llvmpipe", "softpipe", "swrast",
                                                             "software rasterizer"};

// The names this process set itself, as opposed to those the user had set.
std::vector<const char*>& set_here() {
  static std::vector<const char*> names;
  return names;
}

void set_unless_user_did(const char* name, const char* value) {
  if (g_getenv(name) != nullptr) return;
  g_setenv(name, value, TRUE);
  set_here().push_back(name);
}

Painting& chosen() {
  static Painting painting = Painting::toolkit_defaults;
  return painting;
}

}  // namespace

Painting painting_for(std::optional<std::string_view> gl_renderer) {
  if (!gl_renderer || gl_renderer->empty()) return Painting::cpu;
  const std::string renderer = text::ascii_lower(*gl_renderer);
  for (const std::string_view software : kSoftwareRenderers) {
    if (renderer.find(software) != std::string::npos) return Painting::cpu;
  }
  return Painting::toolkit_defaults;
}

void apply_painting(Painting painting) {
  chosen() = painting;
  if (painting != Painting::cpu) return;
  // A renderer the user named for GSK would not come up with GL disabled.
  if (g_getenv(kGskRenderer) == nullptr) set_unless_user_did(kGdkDebug, "gl-disable");
  set_unless_user_did(kDisableCompositing, "1");
}

void choose_painting() {
  apply_painting(painting_for(query_gl_renderer()));
}

bool web_view_paints_on_cpu() {
  const char* compositing_off = g_getenv(kDisableCompositing);
  return chosen() == Painting::cpu &&
         !(compositing_off != nullptr && std::string_view(compositing_off) == "0");
}

void apply_painting_to(GtkSettings* settings) {
  if (web_view_paints_on_cpu()) g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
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
