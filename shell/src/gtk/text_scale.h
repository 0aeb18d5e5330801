#pragma once

typedef struct _GParamSpec GParamSpec;
typedef struct _GtkEventController GtkEventController;
typedef struct _GtkEventControllerKey GtkEventControllerKey;
typedef struct _GtkSettings GtkSettings;
typedef struct _WebKitWebView WebKitWebView;

namespace qh::shell {

// The zoom of a page whose text should grow as the desktop's does.
struct PageZoom {
  // The desktop's text resolution (the toolkit's gtk-xft-dpi: 1024ths of a dot per inch, 0 or
  // less for the default), as a factor of the 96 dots per inch that CSS pixels are drawn at.
  static double desktop_factor(int xft_dpi);
  // The zoom that Ctrl+plus (+1), Ctrl+minus (-1) give from `user` (the user's own factor
  // on top of the desktop's); the page's layout holds up to twice its size in all, so the step
  // up stops where `desktop` × `user` would pass that.
  static double stepped(double user, int direction, double desktop);
};

// The page's size in a view: the engine itself scales the page by the desktop's text resolution
// as the toolkit scales its own text (the whole layout grows, text and boxes alike, and follows
// the setting as it changes), on top of the view's zoom level. Ctrl+plus, Ctrl+minus and Ctrl+0
// set that zoom level, the user's own factor, so that the page's size in all stays within what
// its layout holds; the desktop growing later takes back what no longer fits. The zoom level
// belongs to the view and is set again at every load, so a page of a new web process has it
// too. Main thread.
class TextScale {
 public:
  explicit TextScale(WebKitWebView* view);
  ~TextScale();
  TextScale(const TextScale&) = delete;
  TextScale& operator=(const TextScale&) = delete;

 private:
  static void on_dpi_changed(GtkSettings*, GParamSpec*, void* self);
  static void on_load_changed(WebKitWebView*, int event, void* self);
  static int on_key_pressed(GtkEventControllerKey*, unsigned keyval, unsigned keycode,
                            int modifiers, void* self);
  double desktop() const;
  void apply();

  WebKitWebView* view_;
  GtkSettings* settings_;
  GtkEventController* keys_;
  unsigned long dpi_handler_;
  unsigned long load_handler_;
  double user_ = 1.0;
};

}  // namespace qh::shell
