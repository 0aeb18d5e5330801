#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/src/ipc/app_handle.h"
#include "shell/src/ipc/call.h"

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace qh::shell {

class CallTraces;
class CommandRouter;

// The command bridge of one web view.
//
// The page calls a command with
//   window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({cmd: name, payload: args}))
// where `payload` is any JSON value (left out: an empty object) and plugin commands are named
// "plugin:<name>|<command>". The promise that postMessage returns settles exactly once:
//   - it resolves with the response body as JSON text (the page parses it);
//   - it rejects with an Error whose `message` is the rejection value as JSON text (normally a
//     JSON string holding the message the page shows).
// A message that is not a string of that form, and any message from a page that is not of the
// program's own origin, is rejected at once and reaches no command.
//
// Progress events of plugin commands travel on message channels: the page passes a channel
// among the arguments as the string "__CHANNEL__:<id>", and the native side delivers each event
// by running window.__QH_CHANNEL__(<id>, <message>) in the page (the updater's download
// progress).
//
// Calls are delivered on the GLib main thread; an answer given on any other thread (a command
// running on the blocking pool) is carried back to the main thread before it reaches the page.
class Bridge {
 public:
  Bridge(WebKitUserContentManager* content_manager, WebKitWebView* web_view,
         const CommandRouter& router, std::string window_label, AppHandle app);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // The rejection text for calls from a page of a foreign origin.
  static std::string foreign_origin_text(std::string_view uri);

  // Rejects every call still waiting for its answer with `text`: the page that made them has
  // gone (its web process died), and whatever a task answers later is dropped.
  void reject_waiting(std::string_view text);

 private:
  static int on_message(WebKitUserContentManager*, void* value, void* reply, void* self);

  WebKitUserContentManager* content_manager_;
  WebKitWebView* web_view_;
  const CommandRouter& router_;
  std::string window_label_;
  AppHandle app_;
  std::shared_ptr<CallTraces> traces_;  // the pending answers see it through weak references
  std::vector<Resolver> waiting_;       // the calls handed to tasks, until they are answered
  unsigned long handler_id_ = 0;
};

}  // namespace qh::shell
