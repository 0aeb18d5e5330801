#pragma once

typedef struct _GdkClipboard GdkClipboard;

namespace qh::shell {

// Withdraws from the desktop's clipboard what the page copied, while this program still serves
// it: the copy goes out of reach of other programs (a paste, a clipboard history) once the page
// has let go of what it showed. A text another program has put there since is not ours and stays.
// The page's selection is kept off the primary selection all along (PrimarySelectionGuard).
// Main thread, after the toolkit is up.
void withdraw_page_copies();

// Makes a paste by another program leave nothing of what was pasted in this one. The toolkit
// writes what it serves into a byte array of the transfer's, which outlives the transfer, the
// withdrawal and the lock; sending only takes the sent bytes off the array's length, so they
// would stay in its block. GLib is told to zero what is taken off its arrays, this one and every
// other. Before the first copy; once is enough.
void zero_served_clipboard_bytes();

// Keeps what is selected in the page off the X primary selection while it lives. The engine
// offers every selection there, a password field's too (as one mask character a letter, which
// tells the password's length), a shown password or note, and no setting of the engine or the
// toolkit stops it; so whenever the primary selection becomes this program's, its content is
// withdrawn at once, before any other program could have asked for it. Pasting another
// program's selection into the page is not affected. Main thread.
class PrimarySelectionGuard {
 public:
  PrimarySelectionGuard();
  ~PrimarySelectionGuard();
  PrimarySelectionGuard(const PrimarySelectionGuard&) = delete;
  PrimarySelectionGuard& operator=(const PrimarySelectionGuard&) = delete;

 private:
  static void on_changed(GdkClipboard* primary, void* self);

  GdkClipboard* primary_;
  unsigned long handler_id_;
};

}  // namespace qh::shell
