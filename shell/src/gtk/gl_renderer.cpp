#include "shell/src/gtk/gl_renderer.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <filesystem>
#include <string_view>

namespace qh::shell {
namespace {

// A DRM render node (Mesa's drivers, and NVIDIA's with its DRM module) or NVIDIA's own control
// node: every hardware GL opens one of them. A display-only card node (a firmware framebuffer, a
// virtual machine's plain VGA) is not counted: GL on it is software, and bringing it up only to
// learn so would load llvmpipe and LLVM, hundreds of milliseconds before the window can open.
bool has_gpu_device() {
  std::error_code error;
  if (std::filesystem::exists("/dev/nvidiactl", error)) return true;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

template <typename Function>
Function egl_function(const char* name) {
  return reinterpret_cast<Function>(eglGetProcAddress(name));
}

// GL_RENDERER of a context made current without a surface on `display`, which is terminated.
std::optional<std::string> renderer_on(EGLDisplay display) {
  if (display == EGL_NO_DISPLAY || eglInitialize(display, nullptr, nullptr) != EGL_TRUE)
    return std::nullopt;
  std::optional<std::string> renderer;
  constexpr EGLint kAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = EGL_NO_CONTEXT;
  if (eglBindAPI(EGL_OPENGL_ES_API) == EGL_TRUE)
    context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, kAttributes);
  if (context != EGL_NO_CONTEXT &&
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE) {
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned kGlRenderer = 0x1F01;
    if (const auto get_string = egl_function<GetString>("glGetString")) {
      if (const unsigned char* text = get_string(kGlRenderer))
        renderer = reinterpret_cast<const char*>(text);
    }
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
  eglTerminate(display);
  eglReleaseThread();
  return renderer;
}

}  // namespace

std::optional<std::string> query_gl_renderer() {
  if (!has_gpu_device()) return std::nullopt;
  const auto query_devices = egl_function<PFNEGLQUERYDEVICESEXTPROC>("eglQueryDevicesEXT");
  const auto device_string =
      egl_function<PFNEGLQUERYDEVICESTRINGEXTPROC>("eglQueryDeviceStringEXT");
  const auto platform_display =
      egl_function<PFNEGLGETPLATFORMDISPLAYEXTPROC>("eglGetPlatformDisplayEXT");
  if (query_devices == nullptr || device_string == nullptr || platform_display == nullptr)
    return std::nullopt;
  constexpr EGLint kMostDevices = 16;
  EGLDeviceEXT devices[kMostDevices];
  EGLint count = 0;
  if (query_devices(kMostDevices, devices, &count) != EGL_TRUE) return std::nullopt;
  for (EGLint i = 0; i < count; ++i) {
    // Mesa lists a software device too: it would answer "llvmpipe" on any machine.
    const char* extensions = device_string(devices[i], EGL_EXTENSIONS);
    if (extensions != nullptr &&
        std::string_view(extensions).find("EGL_MESA_device_software") != std::string_view::npos)
      continue;
    if (auto renderer = renderer_on(platform_display(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr)))
      return renderer;
  }
  return std::nullopt;
}

}  // namespace qh::shell
