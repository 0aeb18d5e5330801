#pragma once

#include <functional>
#include <string>

#include "shell/src/gtk/reload_budget.h"

typedef struct _WebKitWebView WebKitWebView;

namespace qh::shell {

// What a window does when its web process ends: the page and everything it held are gone, and
// the view keeps showing its last picture, to which no input reaches any more. `on_lost` closes
// what the page was allowed to reach; then the page is loaded again in a new web process.
//
// A process that ends unexpectedly (a crash, a kill, the memory limit) brings the page back from
// `start_uri`, so it starts afresh, unless it has died too often lately (ReloadBudget: three
// loads a minute), when `on_give_up` runs instead. A process ended on purpose by `renew` brings
// back the page's own address, and counts against nothing. Main thread.
class PageRecovery {
 public:
  PageRecovery(WebKitWebView* view, std::string start_uri, std::function<void()> on_lost,
               std::function<void()> on_give_up);
  ~PageRecovery();
  PageRecovery(const PageRecovery&) = delete;
  PageRecovery& operator=(const PageRecovery&) = delete;

  // Ends the page's web process, with all the memory the engine kept of what the page showed,
  // and loads the page's present address (its fragment carries what the page chose to hand over)
  // in a new one. The view's last picture stays until the new page paints.
  void renew();

 private:
  static void on_terminated(WebKitWebView*, int reason, void* self);

  WebKitWebView* view_;
  std::string start_uri_;
  std::function<void()> on_lost_;
  std::function<void()> on_give_up_;
  ReloadBudget budget_;
  std::string renewal_uri_;  // set from `renew` until its process has ended
  unsigned long handler_id_;
};

}  // namespace qh::shell
