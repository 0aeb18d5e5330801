#pragma once

#ifdef QH_AUTOMATION

#include <functional>
#include <string>

#include "shell/src/gtk/context.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace qh::shell {

// Lets a WebDriver client drive the program's own window. The driver starts the program with
// WEBKIT_INSPECTOR_SERVER in its environment and asks for an automation session; each session is
// handed the main window's view instead of a new one, so that the test sees exactly the window
// a user sees. Built only into development and test builds.
class AutomationHost {
 public:
  // Allows automation on `context`. Views meant for a session must be created after this, marked
  // as controlled by automation (see WebWindowSetup).
  AutomationHost(WebKitWebContext* context, const PackageInfo& package,
                 std::function<WebKitWebView*()> main_view);
  ~AutomationHost();
  AutomationHost(const AutomationHost&) = delete;
  AutomationHost& operator=(const AutomationHost&) = delete;

 private:
  static void on_started(WebKitWebContext*, void* session, void* self);
  static WebKitWebView* on_create_web_view(void* session, void* self);

  WebKitWebContext* context_;
  std::string name_;
  SemanticVersion version_;
  std::function<WebKitWebView*()> main_view_;
};

}  // namespace qh::shell

#endif
