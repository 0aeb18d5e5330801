#include "shell/src/gtk/painting.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <array>
#include <string>

#include "core/src/text/ascii_case.h"
#include "shell/src/gtk/gl_renderer.h"
#include "shell/src/gtk/own_environment.h"

namespace qh::shell {
namespace {

constexpr char kGskRenderer[] = "GSK_RENDERER";
// Without it, creating the web context probes the GPU paths that a CPU-painted view never takes
// (an EGL display, the DMA-BUF formats, a GBM device), which loads the GL driver and holds the
// web process's launch up by a few hundred milliseconds.
constexpr char kDisableCompositing[] = "WEBKIT_DISABLE_COMPOSITING_MODE";

// Mesa's software rasterizers, as their GL_RENDERER strings name them.
constexpr std::array<std::string_view, 4> kSoftwareRenderers{"llvmpipe", "softpipe", "swrast",
                                                             "software rasterizer"};

Painting& chosen() {
  static Painting painting = Painting::toolkit_defaults;
  return painting;
}

}  // namespace

GlOffSetting gl_off_setting() {
  // GTK 4.16 moved the switch: it warns about GDK_DEBUG=gl-disable and keeps GL. Without GL it
  // would take Vulkan where there is one, a software one (lavapipe) too.
  if (gtk_get_major_version() > 4 || gtk_get_minor_version() >= 16)
    return {"GDK_DISABLE", "gl,vulkan"};
  return {"GDK_DEBUG", "gl-disable"};
}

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
  const GlOffSetting gl_off = gl_off_setting();
  if (g_getenv(kGskRenderer) == nullptr) set_own_variable(gl_off.name, gl_off.value);
  set_own_variable(kDisableCompositing, "1");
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

}  // namespace qh::shell
