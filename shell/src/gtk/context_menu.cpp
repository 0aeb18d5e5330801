#include "shell/src/gtk/context_menu.h"

#include <webkit/webkit.h>

#include <algorithm>
#include <array>

namespace qh::shell {
namespace {

constexpr std::array kEditingActions = {
    WEBKIT_CONTEXT_MENU_ACTION_CUT,
    WEBKIT_CONTEXT_MENU_ACTION_COPY,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
    WEBKIT_CONTEXT_MENU_ACTION_DELETE,
    WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
    WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI,
    WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS,
    WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND,
    WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING,
    WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
};

bool is_editing(WebKitContextMenuItem* item) {
  const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
  return std::find(kEditingActions.begin(), kEditingActions.end(), action) != kEditingActions.end();
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*, gpointer) {
  return keep_editing_entries(menu);  // true: no menu at all
}

}  // namespace

bool keep_editing_entries(WebKitContextMenu* menu) {
  // Walks from the end so that removing an entry leaves the ones still to look at in place.
  bool separator_follows = true;  // the end of the menu counts as one
  for (guint i = webkit_context_menu_get_n_items(menu); i-- > 0;) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
    const bool separator = webkit_context_menu_item_is_separator(item);
    if (separator ? separator_follows : !is_editing(item)) {
      webkit_context_menu_remove(menu, item);
      continue;
    }
    separator_follows = separator;
  }
  if (webkit_context_menu_get_n_items(menu) > 0) {
    WebKitContextMenuItem* first = webkit_context_menu_first(menu);
    if (webkit_context_menu_item_is_separator(first)) webkit_context_menu_remove(menu, first);
  }
  return webkit_context_menu_get_n_items(menu) == 0;
}

void filter_context_menus(WebKitWebView* view) {
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace qh::shell
