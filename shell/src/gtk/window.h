#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/src/gtk/context.h"
#include "shell/src/ipc/app_handle.h"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitNetworkSession WebKitNetworkSession;

namespace qh::shell {

class Bridge;
class CommandRouter;
class FocusCycle;
class PageRecovery;
class TextScale;

struct WebWindowSetup {
  const WindowConfig& config;
  const Icon& icon;  // static pixels; empty for none
  WebKitWebContext* web_context;
  std::vector<std::string_view> init_scripts;  // run before the page's own scripts, in order
  const CommandRouter& router;
  AppHandle app;
  std::function<void()> on_close;
  // Runs when the page's web process has ended unexpectedly, before the page is loaded anew.
  std::function<void()> on_page_lost;
  // Runs instead of loading the page anew once it has died too often lately.
  std::function<void()> on_page_given_up;
  // Set when the view is to be handed to WebDriver sessions: the sessions' own network session,
  // of a web context that allows automation already.
  WebKitNetworkSession* automation_session = nullptr;
};

// One top-level window holding a web view that shows a page of the program's own origin. The
// view may not leave that origin: navigations elsewhere are refused, and requests for a new
// window to an http, https, mailto or tel address go to the opener instead. When its page dies
// with its web process, the calls it was waiting for are rejected, what it copied is withdrawn
// from the clipboard, and it is loaded anew (PageRecovery).
class WebWindow {
 public:
  explicit WebWindow(const WebWindowSetup& setup);
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  GtkWindow* window() const { return window_; }
  WebKitWebView* web_view() const { return web_view_; }
  const std::string& label() const { return label_; }

  // Ends the page's web process and shows the page's present address in a new one, at the next
  // idle turn of the main loop: a command that asks for it has answered by then.
  void renew_page();

 private:
  static int on_decide_policy(WebKitWebView*, void* decision, int type, void* self);
  static int on_close_request(GtkWindow*, void* self);

  std::string label_;
  const CommandRouter& router_;
  AppHandle app_;
  std::function<void()> on_close_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* web_view_ = nullptr;
  std::unique_ptr<Bridge> bridge_;
  std::unique_ptr<PageRecovery> recovery_;
  std::unique_ptr<FocusCycle> focus_cycle_;
  std::unique_ptr<TextScale> text_scale_;
};

}  // namespace qh::shell
