#pragma once

#include <optional>
#include <string_view>

typedef struct _GtkSettings GtkSettings;

namespace qh::shell {

// How the window and its web view are drawn.
enum class Painting {
  // GTK draws the window without OpenGL and the web view paints its page on the CPU. Where GL is
  // software (llvmpipe in a virtual machine or a remote session) it would only copy finished
  // pictures, after loading the GL driver and compiling shaders, which delays the first frame by
  // hundreds of milliseconds.
  cpu,
  // What GTK and WebKit choose themselves: with a hardware GL, GPU compositing and cheap copies.
  toolkit_defaults,
};

// The painting for a machine whose GL reports the renderer `gl_renderer`; std::nullopt stands
// for no GL at all, or GL that failed to come up.
Painting painting_for(std::optional<std::string_view> gl_renderer);

// The environment variable and value that keep the running GTK from using GL: GDK_DEBUG=gl-disable
// before GTK 4.16, GDK_DISABLE=gl,vulkan from then on (where Vulkan is the fallback for GL).
struct GlOffSetting {
  const char* name;
  const char* value;
};
GlOffSetting gl_off_setting();

// Sets up the environment for `painting`, before GTK opens the display and before the web
// context exists: for the CPU path gl_off_setting() and WEBKIT_DISABLE_COMPOSITING_MODE=1.
// What the user set stands: their own value of gl_off_setting()'s variable, or a GSK_RENDERER of
// theirs, keeps ours unset; a WEBKIT_DISABLE_COMPOSITING_MODE of theirs is left as it is. What it
// sets is the window's own (own_environment.h) and reaches no program the window starts.
void apply_painting(Painting painting);

// apply_painting for what this machine's GL reports.
void choose_painting();

// Whether the web view is to paint on the CPU: the CPU path, unless the user set
// WEBKIT_DISABLE_COMPOSITING_MODE=0 to have the page composited.
bool web_view_paints_on_cpu();

// Adjusts this process's toolkit settings `settings` (never the desktop's) to the painting, once
// GTK is up and before the web context exists. Where the web view paints on the CPU, every frame
// it paints is a copy of the whole window, so the toolkit's animations are turned off; the web
// view passes that on to the page as prefers-reduced-motion: reduce, and the page then shows its
// changes in one frame each.
void apply_painting_to(GtkSettings* settings);

}  // namespace qh::shell
