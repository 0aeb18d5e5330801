#include "shell/src/gtk/window.h"

#include <webkit/webkit.h>

#include <cmath>

#include "core/src/json/value.h"
#include "shell/src/gtk/bridge.h"
#include "shell/src/gtk/clipboard_guard.h"
#include "shell/src/gtk/context_menu.h"
#include "shell/src/gtk/drop_guard.h"
#include "shell/src/gtk/focus_cycle.h"
#include "shell/src/gtk/inspector_switch.h"
#include "shell/src/gtk/page_recovery.h"
#include "shell/src/gtk/painting.h"
#include "shell/src/gtk/script_dialog.h"
#include "shell/src/gtk/text_scale.h"
#include "shell/src/gtk/window_icon.h"
#include "shell/src/ipc/origin.h"
#include "shell/src/ipc/router.h"

namespace qh::shell {
namespace {

int pixels(double size) {
  return static_cast<int>(std::lround(size));
}

const char* requested_uri(WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

}  // namespace

WebWindow::WebWindow(const WebWindowSetup& setup)
    : label_(setup.config.label),
      router_(setup.router),
      app_(setup.app),
      on_close_(setup.on_close) {
  WebKitUserContentManager* content_manager = webkit_user_content_manager_new();
  for (const std::string_view script : setup.init_scripts) {
    const std::string source(script);
    WebKitUserScript* user_script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_manager, user_script);
    webkit_user_script_unref(user_script);
  }

  // Nothing the page does is kept on disk: no cache, no cookies, no storage between runs. The
  // automation sessions' own network session is ephemeral as well.
  const bool automated = setup.automation_session != nullptr;
  WebKitNetworkSession* session =
      automated ? WEBKIT_NETWORK_SESSION(g_object_ref(setup.automation_session))
                : webkit_network_session_new_ephemeral();
  web_view_ = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", setup.web_context, "network-session", session,
      "user-content-manager", content_manager, "is-controlled-by-automation", automated, nullptr));
  g_object_unref(session);
  bridge_ = std::make_unique<Bridge>(content_manager, web_view_, router_, label_, app_);
  g_object_unref(content_manager);

  WebKitSettings* settings = webkit_web_view_get_settings(web_view_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // The page is flat forms and lists: painting it on the CPU is quick, while the GPU path costs
  // its own GL set-up, shader compiles and a compositor thread before the first frame, which
  // without a GPU (software GL in a virtual machine or a remote session) takes seconds.
  if (web_view_paints_on_cpu())
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(web_view_, "decide-policy", G_CALLBACK(&WebWindow::on_decide_policy), this);
  guard_drops(web_view_);
  filter_context_menus(web_view_);

  window_ = GTK_WINDOW(gtk_window_new());
  g_object_ref_sink(window_);
  gtk_window_set_title(window_, setup.config.title.c_str());
  gtk_window_set_default_size(window_, pixels(setup.config.width), pixels(setup.config.height));
  gtk_widget_set_size_request(GTK_WIDGET(window_), pixels(setup.config.min_width),
                              pixels(setup.config.min_height));
  gtk_window_set_child(window_, GTK_WIDGET(web_view_));
  focus_cycle_ = std::make_unique<FocusCycle>(window_, web_view_);
  text_scale_ = std::make_unique<TextScale>(web_view_);
  set_window_icon(window_, setup.icon);
  refuse_inspector_keys(window_);
  answer_script_dialogs_in(window_, web_view_);
  g_signal_connect(window_, "close-request", G_CALLBACK(&WebWindow::on_close_request), this);

  const std::string start_uri = app_url(setup.config.url);
  recovery_ = std::make_unique<PageRecovery>(
      web_view_, start_uri,
      [this, on_lost = setup.on_page_lost] {
        bridge_->reject_waiting("the page ended before the call was answered");
        if (on_lost) on_lost();
        withdraw_page_copies();
      },
      setup.on_page_given_up);
  webkit_web_view_load_uri(web_view_, start_uri.c_str());
  gtk_window_present(window_);
}

WebWindow::~WebWindow() {
  g_signal_handlers_disconnect_by_data(web_view_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  text_scale_.reset();
  focus_cycle_.reset();
  recovery_.reset();
  bridge_.reset();
  gtk_window_destroy(window_);
  g_object_unref(window_);
}

void WebWindow::renew_page() {
  g_idle_add_once([](void* recovery) { static_cast<PageRecovery*>(recovery)->renew(); },
                  recovery_.get());
}

int WebWindow::on_decide_policy(WebKitWebView*, void* decision_ptr, int type, void* self_ptr) {
  auto* self = static_cast<WebWindow*>(self_ptr);
  auto* decision = static_cast<WebKitPolicyDecision*>(decision_ptr);
  switch (static_cast<WebKitPolicyDecisionType>(type)) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      if (is_app_origin(requested_uri(decision))) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      const std::string uri = requested_uri(decision);
      webkit_policy_decision_ignore(decision);
      if (is_external_scheme(uri)) {
        // The same road as the link script's call: the grant and the opener's scope decide.
        Call call{"plugin:opener|open_url",
                  JsonPayload{json::Value::object({{"url", json::Value::string(uri)}})},
                  Resolver([](bool, std::string) {}), self->app_};
        self->router_.route(call, CallSource{self->label_, ExecutionContext::local});
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

int WebWindow::on_close_request(GtkWindow*, void* self_ptr) {
  auto* self = static_cast<WebWindow*>(self_ptr);
  if (self->on_close_) self->on_close_();
  return TRUE;  // the application tears the window down when its loop ends
}

}  // namespace qh::shell
