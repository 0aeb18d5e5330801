// A right click offers what edits or copies the text under the pointer and nothing that goes
// back, forward, stops, reloads, opens, downloads or inspects: the menus below are the engine's
// own, built from its stock entries as it builds them for the page.
#include "shell/src/gtk/context_menu.h"

#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <vector>

#include "harness/xvfb.h"

namespace qh::shell {
namespace {

// A separator in the lists below: no entry the engine builds for the page carries "no action".
constexpr WebKitContextMenuAction kLine = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;

WebKitContextMenuItem* item_for(WebKitContextMenuAction action) {
  if (action == kLine) return webkit_context_menu_item_new_separator();
  if (action != WEBKIT_CONTEXT_MENU_ACTION_CUSTOM) {
    return webkit_context_menu_item_new_from_stock_action(action);
  }
  // An entry of someone's own, which could do anything: reload, say.
  GSimpleAction* reload = g_simple_action_new("reload-page", nullptr);
  WebKitContextMenuItem* item =
      webkit_context_menu_item_new_from_gaction(G_ACTION(reload), "Neu laden", nullptr);
  g_object_unref(reload);
  return item;
}

WebKitContextMenu* menu_of(const std::vector<WebKitContextMenuAction>& actions) {
  WebKitContextMenu* menu = webkit_context_menu_new();
  for (const WebKitContextMenuAction action : actions) {
    webkit_context_menu_append(menu, item_for(action));
  }
  return menu;
}

std::vector<WebKitContextMenuAction> actions_of(WebKitContextMenu* menu) {
  std::vector<WebKitContextMenuAction> actions;
  for (GList* item = webkit_context_menu_get_items(menu); item != nullptr; item = item->next) {
    auto* entry = static_cast<WebKitContextMenuItem*>(item->data);
    actions.push_back(webkit_context_menu_item_is_separator(entry)
                          ? kLine
                          : webkit_context_menu_item_get_stock_action(entry));
  }
  return actions;
}

TEST(ContextMenu, KeepsOnlyTheEntriesThatEditOrCopyText) {
  testing::ensure_display();
  ASSERT_TRUE(gtk_init_check());
  struct Case {
    const char* where;
    std::vector<WebKitContextMenuAction> offered;
    std::vector<WebKitContextMenuAction> kept;
  };
  const Case cases[] = {
      {"the page",
       {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
        WEBKIT_CONTEXT_MENU_ACTION_STOP, WEBKIT_CONTEXT_MENU_ACTION_RELOAD},
       {}},
      {"a field",
       {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_DELETE, kLine,
        WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, kLine, WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI},
       {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_DELETE, kLine,
        WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, kLine, WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI}},
      {"a link",
       {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
        WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, kLine,
        WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
       {}},
      {"selected text on the page, with the page's entries around it",
       {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_RELOAD, kLine,
        WEBKIT_CONTEXT_MENU_ACTION_COPY, kLine, kLine, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, kLine,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW},
       {WEBKIT_CONTEXT_MENU_ACTION_COPY, kLine, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}},
      {"an entry of its own beside an editing one",
       {WEBKIT_CONTEXT_MENU_ACTION_CUSTOM, WEBKIT_CONTEXT_MENU_ACTION_PASTE},
       {WEBKIT_CONTEXT_MENU_ACTION_PASTE}},
  };
  for (const Case& c : cases) {
    WebKitContextMenu* menu = menu_of(c.offered);
    const bool nothing_left = keep_editing_entries(menu);
    EXPECT_EQ(actions_of(menu), c.kept) << c.where;
    EXPECT_EQ(nothing_left, c.kept.empty()) << c.where;
    g_object_unref(menu);
  }
}

}  // namespace
}  // namespace qh::shell
