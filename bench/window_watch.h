#pragma once

// What the benchmarks of the real window see of it: the program's top-level window on the X
// display and how many colours its pixels show. A window that GTK has mapped but whose web view
// has not painted yet is one flat colour; a painted page shows its background, text and controls.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace qh::bench {

// The viewable top-level window titled `title`, if there is one.
inline std::optional<Window> find_window(Display* display, std::string_view title) {
  Window root_return;
  Window parent;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count) ==
      0)
    return std::nullopt;
  std::optional<Window> found;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
      XWindowAttributes attributes;
      if (title == name && XGetWindowAttributes(display, children[i], &attributes) != 0 &&
          attributes.map_state == IsViewable)
        found = children[i];
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

// The window's pixels as they are now; empty when the window cannot be read (not mapped yet,
// or gone).
struct ImageDeleter {
  void operator()(XImage* image) const { XDestroyImage(image); }
};
using WindowImage = std::unique_ptr<XImage, ImageDeleter>;

inline WindowImage grab_window(Display* display, Window window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable)
    return nullptr;
  return WindowImage(XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                               static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap));
}

// The number of distinct colours among every `step`-th pixel of every `step`-th row of the
// window, counted up to `limit`; 0 when the window cannot be read (not mapped yet, or gone).
inline int window_colours(Display* display, Window window, int limit, int step = 4) {
  const WindowImage grabbed = grab_window(display, window);
  if (!grabbed) return 0;
  XImage* image = grabbed.get();
  std::vector<unsigned long> seen;
  for (int y = 0; y < image->height && static_cast<int>(seen.size()) < limit; y += step) {
    for (int x = 0; x < image->width; x += step) {
      const unsigned long pixel = XGetPixel(image, x, y);
      if (std::find(seen.begin(), seen.end(), pixel) == seen.end()) {
        seen.push_back(pixel);
        if (static_cast<int>(seen.size()) >= limit) break;
      }
    }
  }
  return static_cast<int>(seen.size());
}

struct Rgb {
  int red;
  int green;
  int blue;
};

// The number of every `step`-th pixel of every `step`-th row of the window whose colour lies
// between `low` and `high` in each channel; 0 when the window cannot be read.
inline int pixels_between(Display* display, Window window, Rgb low, Rgb high, int step = 4) {
  const WindowImage grabbed = grab_window(display, window);
  if (!grabbed) return 0;
  XImage* image = grabbed.get();
  // The channel of `pixel` under `mask`, scaled to 0..255 whatever the visual's depth.
  const auto channel = [](unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const unsigned long top = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / top);
  };
  const auto inside = [](int value, int from, int to) { return value >= from && value <= to; };
  int count = 0;
  for (int y = 0; y < image->height; y += step) {
    for (int x = 0; x < image->width; x += step) {
      const unsigned long pixel = XGetPixel(image, x, y);
      if (inside(channel(pixel, image->red_mask), low.red, high.red) &&
          inside(channel(pixel, image->green_mask), low.green, high.green) &&
          inside(channel(pixel, image->blue_mask), low.blue, high.blue))
        ++count;
    }
  }
  return count;
}

}  // namespace qh::bench
