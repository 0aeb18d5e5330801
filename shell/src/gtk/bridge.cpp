#include "shell/src/gtk/bridge.h"

#include <webkit/webkit.h>

#include <cstring>
#include <memory>
#include <utility>

#include "core/src/sys/wipe.h"
#include "shell/src/gtk/call_traces.h"
#include "shell/src/ipc/message.h"
#include "shell/src/ipc/origin.h"
#include "shell/src/ipc/router.h"

namespace qh::shell {
namespace {

// Runs `task` on the GLib main thread: at once when called there, else at the next idle turn.
void on_main_thread(std::function<void()> task) {
  if (g_main_context_is_owner(g_main_context_default())) {
    task();
    return;
  }
  auto* boxed = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// The page's pending promise. WebKit objects are touched on the main thread only, the last
// release included, whichever thread drops the resolver.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* js, std::weak_ptr<CallTraces> traces)
      : reply_(webkit_script_message_reply_ref(reply)),
        js_(JSC_CONTEXT(g_object_ref(js))),
        traces_(std::move(traces)) {}
  ~PendingReply() {
    on_main_thread([reply = reply_, js = js_] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // Main thread only.
  void answer(bool ok, const std::string& json) {
    if (ok) {
      JSCValue* value = jsc_value_new_string(js_, json.c_str());
      webkit_script_message_reply_return_value(reply_, value);
      g_object_unref(value);
    } else {
      webkit_script_message_reply_return_error_message(reply_, json.c_str());
    }
    if (auto traces = traces_.lock()) traces->answered(js_);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* js_;
  std::weak_ptr<CallTraces> traces_;
};

Resolver resolver_for(WebKitScriptMessageReply* reply, JSCContext* js,
                      std::weak_ptr<CallTraces> traces) {
  auto pending = std::make_shared<PendingReply>(reply, js, std::move(traces));
  return Resolver([pending](bool ok, std::string json) {
    on_main_thread([pending, ok, json = std::move(json)] { pending->answer(ok, json); });
  });
}

// Delivers channel messages by running window.__QH_CHANNEL__(id, message) in the page. The
// messages of one call and its answer all pass through the main loop's idle queue, so the page
// sees them in the order they were sent and before the call settles.
ChannelSender channel_sender(WebKitWebView* view) {
  std::shared_ptr<WebKitWebView> held(WEBKIT_WEB_VIEW(g_object_ref(view)), [](WebKitWebView* v) {
    on_main_thread([v] { g_object_unref(v); });
  });
  return [held](std::uint64_t id, std::string message) {
    on_main_thread([held, id, message = std::move(message)] {
      const std::string script = "window.__QH_CHANNEL__ && window.__QH_CHANNEL__(" +
                                 std::to_string(id) + "," + message + ")";
      webkit_web_view_evaluate_javascript(held.get(), script.c_str(), -1, nullptr, nullptr, nullptr,
                                          nullptr, nullptr);
    });
  };
}

}  // namespace

Bridge::Bridge(WebKitUserContentManager* content_manager, WebKitWebView* web_view,
               const CommandRouter& router, std::string window_label, AppHandle app)
    : content_manager_(content_manager),
      web_view_(web_view),
      router_(router),
      window_label_(std::move(window_label)),
      app_(std::move(app)),
      traces_(std::make_shared<CallTraces>(content_manager, web_view)) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content_manager_, "ipc",
                                                                         nullptr);
  handler_id_ = g_signal_connect(content_manager_, "script-message-with-reply-received::ipc",
                                 G_CALLBACK(&Bridge::on_message), this);
}

Bridge::~Bridge() {
  g_signal_handler_disconnect(content_manager_, handler_id_);
  webkit_user_content_manager_unregister_script_message_handler(content_manager_, "ipc", nullptr);
}

std::string Bridge::foreign_origin_text(std::string_view uri) {
  return "Calls from " + std::string(uri) +
         " are not allowed: only the program's own page may call commands";
}

int Bridge::on_message(WebKitUserContentManager*, void* value_ptr, void* reply_ptr,
                       void* self_ptr) {
  auto* self = static_cast<Bridge*>(self_ptr);
  auto* value = static_cast<JSCValue*>(value_ptr);
  Resolver resolver = resolver_for(static_cast<WebKitScriptMessageReply*>(reply_ptr),
                                   jsc_value_get_context(value), self->traces_);

  const char* page_uri = webkit_web_view_get_uri(self->web_view_);
  if (page_uri == nullptr || !is_app_origin(page_uri)) {
    self->traces_->received(nullptr);
    resolver.reject_text(foreign_origin_text(page_uri == nullptr ? "" : page_uri));
    return TRUE;
  }
  if (!jsc_value_is_string(value)) {
    self->traces_->received(nullptr);
    resolver.reject_text("invalid command message: expected the JSON text of the call");
    return TRUE;
  }
  char* text = jsc_value_to_string(value);
  self->traces_->received(text);
  auto message = parse_bridge_message(text);
  // The call's text carries its arguments (passwords, entries); GLib frees without wiping.
  sys::wipe(text, std::strlen(text));
  g_free(text);
  if (!message) {
    resolver.reject_text(message.error());
    return TRUE;
  }
  // The router may hand the whole call, resolver and all, to a task.
  Resolver answer = resolver;
  Call call{std::move(message->name), JsonPayload{std::move(message->payload)}, std::move(resolver),
            self->app_, channel_sender(self->web_view_)};
  self->router_.route(call, CallSource{self->window_label_, ExecutionContext::local});
  std::erase_if(self->waiting_, [](const Resolver& waiting) { return waiting.answered(); });
  if (!answer.answered()) self->waiting_.push_back(std::move(answer));
  return TRUE;
}

void Bridge::reject_waiting(std::string_view text) {
  for (const Resolver& waiting : waiting_) waiting.reject_text(text);
  waiting_.clear();
}

}  // namespace qh::shell
