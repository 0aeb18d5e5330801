#pragma once

typedef struct _WebKitContextMenu WebKitContextMenu;
typedef struct _WebKitWebView WebKitWebView;

namespace qh::shell {

// Leaves in `menu` only the entries that edit or copy what is under the pointer (cut, copy,
// paste, select all, spelling): no entry goes back, forward, stops, reloads, opens a link,
// downloads or inspects, which would leave the page or load it again and drop what is being
// edited. Separators stay only between entries. True when nothing is left.
bool keep_editing_entries(WebKitContextMenu* menu);

// Shows `view`'s context menus with the editing entries alone, and none where there are none.
// Main thread.
void filter_context_menus(WebKitWebView* view);

}  // namespace qh::shell
