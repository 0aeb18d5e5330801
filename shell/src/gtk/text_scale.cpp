#include "shell/src/gtk/text_scale.h"

#include <webkit/webkit.h>

#include <algorithm>
#include <array>
#include <ranges>

namespace qh::shell {
namespace {

constexpr double kCssDotsPerInch = 96.0;
// Beyond twice its size the page's layout no longer fits the window.
constexpr double kLargestZoom = 2.0;
constexpr std::array kUserSteps = {0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0};

}  // namespace

double PageZoom::desktop_factor(int xft_dpi) {
  if (xft_dpi <= 0) return 1.0;
  return xft_dpi / 1024.0 / kCssDotsPerInch;
}

double PageZoom::stepped(double user, int direction, double desktop) {
  constexpr double slack = 1e-6;
  if (direction > 0) {
    const auto next = std::ranges::find_if(kUserSteps, [&](double s) { return s > user + slack; });
    if (next == kUserSteps.end() || desktop * *next > kLargestZoom + slack) return user;
    return *next;
  }
  const auto below = std::ranges::find_if(kUserSteps | std::views::reverse,
                                          [&](double s) { return s < user - slack; });
  return below == (kUserSteps | std::views::reverse).end() ? user : *below;
}

TextScale::TextScale(WebKitWebView* view)
    : view_(view),
      settings_(gtk_widget_get_settings(GTK_WIDGET(view))),
      keys_(gtk_event_controller_key_new()) {
  // The whole layout grows, not only its text, as it does with the desktop's text size.
  webkit_settings_set_zoom_text_only(webkit_web_view_get_settings(view_), FALSE);
  dpi_handler_ = g_signal_connect(settings_, "notify::gtk-xft-dpi",
                                  G_CALLBACK(&TextScale::on_dpi_changed), this);
  load_handler_ =
      g_signal_connect(view_, "load-changed", G_CALLBACK(&TextScale::on_load_changed), this);
  // Taken before the page sees the keys: the zoom is the window's, not the page's.
  gtk_event_controller_set_propagation_phase(keys_, GTK_PHASE_CAPTURE);
  g_signal_connect(keys_, "key-pressed", G_CALLBACK(&TextScale::on_key_pressed), this);
  gtk_widget_add_controller(GTK_WIDGET(view_), keys_);
  apply();
}

TextScale::~TextScale() {
  g_signal_handler_disconnect(settings_, dpi_handler_);
  g_signal_handler_disconnect(view_, load_handler_);
  gtk_widget_remove_controller(GTK_WIDGET(view_), keys_);
}

double TextScale::desktop() const {
  int xft_dpi = 0;
  g_object_get(settings_, "gtk-xft-dpi", &xft_dpi, nullptr);
  return PageZoom::desktop_factor(xft_dpi);
}

void TextScale::apply() {
  // Walked down from where it was, the user's factor comes to a step that fits again.
  while (user_ > 1.0 && desktop() * user_ > kLargestZoom) {
    user_ = PageZoom::stepped(user_, -1, desktop());
  }
  webkit_web_view_set_zoom_level(view_, user_);
}

void TextScale::on_dpi_changed(GtkSettings*, GParamSpec*, void* self_ptr) {
  static_cast<TextScale*>(self_ptr)->apply();
}

void TextScale::on_load_changed(WebKitWebView*, int event, void* self_ptr) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<TextScale*>(self_ptr)->apply();
}

int TextScale::on_key_pressed(GtkEventControllerKey*, unsigned keyval, unsigned, int modifiers,
                              void* self_ptr) {
  auto* self = static_cast<TextScale*>(self_ptr);
  if ((modifiers & GDK_CONTROL_MASK) == 0 || (modifiers & GDK_ALT_MASK) != 0) return FALSE;
  switch (keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      self->user_ = PageZoom::stepped(self->user_, +1, self->desktop());
      break;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      self->user_ = PageZoom::stepped(self->user_, -1, self->desktop());
      break;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      self->user_ = 1.0;
      break;
    default:
      return FALSE;
  }
  self->apply();
  return TRUE;
}

}  // namespace qh::shell
