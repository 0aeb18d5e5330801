#include "shell/src/gtk/page_recovery.h"

#include <webkit/webkit.h>

#include <chrono>
#include <utility>

#include "shell/src/ipc/origin.h"

namespace qh::shell {
namespace {

// The page's own background (the stylesheet's --bg): what the window shows between the end of
// one page and the first frame of the next, in place of the toolkit's and the engine's white.
void paint_page_background(WebKitWebView* view) {
  const GdkRGBA page_background{0x0e / 255.0F, 0x0f / 255.0F, 0x1a / 255.0F, 1.0F};
  webkit_web_view_set_background_color(view, &page_background);
  static GtkCssProvider* const css = [] {
    GtkCssProvider* provider = gtk_css_provider_new();
    constexpr char kRule[] = ".page-window { background-color: #0e0f1a; }";
#if GTK_CHECK_VERSION(4, 12, 0)
    gtk_css_provider_load_from_string(provider, kRule);
#else
    gtk_css_provider_load_from_data(provider, kRule, -1);
#endif
    gtk_style_context_add_provider_for_display(gdk_display_get_default(),
                                               GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    return provider;
  }();
  static_cast<void>(css);
  if (GtkRoot* window = gtk_widget_get_root(GTK_WIDGET(view)))
    gtk_widget_add_css_class(GTK_WIDGET(window), "page-window");
}

}  // namespace

PageRecovery::PageRecovery(WebKitWebView* view, std::string start_uri,
                           std::function<void()> on_lost, std::function<void()> on_give_up)
    : view_(view),
      start_uri_(std::move(start_uri)),
      on_lost_(std::move(on_lost)),
      on_give_up_(std::move(on_give_up)),
      budget_(3, std::chrono::minutes(1)),
      handler_id_(g_signal_connect(view, "web-process-terminated",
                                   G_CALLBACK(&PageRecovery::on_terminated), this)) {
  paint_page_background(view);
}

PageRecovery::~PageRecovery() {
  g_signal_handler_disconnect(view_, handler_id_);
}

void PageRecovery::renew() {
  const char* uri = webkit_web_view_get_uri(view_);
  renewal_uri_ = uri != nullptr && is_app_origin(uri) ? uri : start_uri_;
  webkit_web_view_terminate_web_process(view_);
}

void PageRecovery::on_terminated(WebKitWebView*, int reason, void* self_ptr) {
  auto* self = static_cast<PageRecovery*>(self_ptr);
  if (self->on_lost_) self->on_lost_();
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API && !self->renewal_uri_.empty()) {
    const std::string uri = std::exchange(self->renewal_uri_, {});
    webkit_web_view_load_uri(self->view_, uri.c_str());
  } else if (self->budget_.grant(ReloadBudget::Clock::now())) {
    webkit_web_view_load_uri(self->view_, self->start_uri_.c_str());
  } else if (self->on_give_up_) {
    self->on_give_up_();
  }
}

}  // namespace qh::shell
