#pragma once

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace qh::shell {

// Has the page's alert, confirm and prompt answered by dialogs of `window` itself: modal to it,
// with the page's text and the buttons "Abbrechen" and "OK" (an alert has only "OK"), where
// "Abbrechen" is a confirmation's default. Escape or closing the dialog cancels. The engine's own
// dialogs would carry the page's address as their title and the engine's English buttons.
void answer_script_dialogs_in(GtkWindow* window, WebKitWebView* view);

}  // namespace qh::shell
