#include "shell/src/gtk/clipboard_guard.h"

#include <gtk/gtk.h>

namespace qh::shell {
namespace {

// What a withdrawn clipboard holds: content that offers no format. The program stays its owner,
// for an owner that lets go of the primary selection tells the engine that another program has
// selected something, and the engine then drops the page's own selection, so that a select-all
// followed by a key would no longer replace the field's text.
GdkContentProvider* nothing() {
  static GdkContentProvider* const empty = gdk_content_provider_new_union(nullptr, 0);
  return empty;
}

// A clipboard of this process whose content is not the empty one serves what the page put
// there: nothing else in the program writes to it.
void withdraw_if_ours(GdkClipboard* clipboard) {
  if (!gdk_clipboard_is_local(clipboard)) return;
  GdkContentProvider* content = gdk_clipboard_get_content(clipboard);
  if (content != nullptr && content != nothing()) gdk_clipboard_set_content(clipboard, nothing());
}

}  // namespace

void withdraw_page_copies() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return;
  withdraw_if_ours(gdk_display_get_clipboard(display));
  withdraw_if_ours(gdk_display_get_primary_clipboard(display));
}

void zero_served_clipboard_bytes() {
  g_mem_gc_friendly = TRUE;
}

PrimarySelectionGuard::PrimarySelectionGuard()
    : primary_(GDK_CLIPBOARD(
          g_object_ref(gdk_display_get_primary_clipboard(gdk_display_get_default())))),
      handler_id_(g_signal_connect(primary_, "changed",
                                   G_CALLBACK(&PrimarySelectionGuard::on_changed), this)) {}

PrimarySelectionGuard::~PrimarySelectionGuard() {
  g_signal_handler_disconnect(primary_, handler_id_);
  g_object_unref(primary_);
}

void PrimarySelectionGuard::on_changed(GdkClipboard* primary, void*) {
  // The withdrawal changes the clipboard once more, now without content: no second round.
  withdraw_if_ours(primary);
}

}  // namespace qh::shell
