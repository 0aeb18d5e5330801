#include "shell/src/gtk/automation.h"

#ifdef QH_AUTOMATION

#include <webkit/webkit.h>

#include <utility>

namespace qh::shell {

AutomationHost::AutomationHost(WebKitWebContext* context, const PackageInfo& package,
                               std::function<WebKitWebView*()> main_view)
    : context_(context),
      name_(package.name),
      version_(package.version),
      main_view_(std::move(main_view)) {
  webkit_web_context_set_automation_allowed(context_, TRUE);
  g_signal_connect(context_, "automation-started", G_CALLBACK(&AutomationHost::on_started), this);
}

AutomationHost::~AutomationHost() {
  g_signal_handlers_disconnect_by_data(context_, this);
}

void AutomationHost::on_started(WebKitWebContext*, void* session_ptr, void* self_ptr) {
  auto* self = static_cast<AutomationHost*>(self_ptr);
  auto* session = static_cast<WebKitAutomationSession*>(session_ptr);
  // The driver reports these as the browser's name and version.
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, self->name_.c_str());
  webkit_application_info_set_version(info, self->version_.major, self->version_.minor,
                                      self->version_.patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&AutomationHost::on_create_web_view),
                   self);
}

WebKitWebView* AutomationHost::on_create_web_view(void*, void* self_ptr) {
  // The program has one window; every browsing context a session asks for is that window.
  return static_cast<AutomationHost*>(self_ptr)->main_view_();
}

}  // namespace qh::shell

#endif
