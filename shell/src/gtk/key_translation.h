#pragma once

namespace qh::shell {

// The web view finds the editing command of a key (a move, a deletion, select-all) by handing
// each key event to a text view of its own that is never shown and reading the command that the
// text view's key bindings announce. Every letter that is no command goes into that text view's
// buffer as well: everything typed in the window piles up there, field after field, a new block
// one letter longer at every key, each old one freed to GLib's slice allocator, which keeps and
// hands out blocks without wiping them, and the whole of it recorded again in the buffer's undo
// history. This program shows no text view of its own, so no toolkit text buffer in it takes
// text: their insertions are refused, the web view's key bindings work on as before, and what is
// typed reaches only the page. To be called once the toolkit is initialised; once is enough.
void keep_typed_text_out_of_text_buffers();

}  // namespace qh::shell
