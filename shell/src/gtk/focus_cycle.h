#pragma once

typedef struct _GParamSpec GParamSpec;
typedef struct _GtkEventController GtkEventController;
typedef struct _GtkEventControllerKey GtkEventControllerKey;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace qh::shell {

// Keeps the keyboard in the page of a window whose one child is its web view. Tab on the page's
// last control (or Shift+Tab on its first) makes the engine hand the focus back to the toolkit,
// which passes it on along the window's focus chain: there is nothing there but a hidden text
// widget of the engine's own, which then takes every key, so the window answers no key until a
// click. Instead the focus goes back to the view and the page's first control (after Tab) or its
// last one (after Shift+Tab) takes it, so Tab cycles through the page as through a dialog. It
// holds for every page the view shows, a new web process's too. Main thread.
class FocusCycle {
 public:
  FocusCycle(GtkWindow* window, WebKitWebView* view);
  ~FocusCycle();
  FocusCycle(const FocusCycle&) = delete;
  FocusCycle& operator=(const FocusCycle&) = delete;

 private:
  static int on_key_pressed(GtkEventControllerKey*, unsigned keyval, unsigned keycode,
                            int modifiers, void* self);
  static void on_focus_moved(GtkWindow*, GParamSpec*, void* self);
  static int give_focus_back(void* self);

  GtkWindow* window_;
  WebKitWebView* view_;
  GtkEventController* keys_;
  unsigned long focus_handler_;
  unsigned give_back_source_ = 0;
  // The last key pressed in the window was Tab, and which way it went.
  bool last_key_was_tab_ = false;
  bool tab_backward_ = false;
};

}  // namespace qh::shell
