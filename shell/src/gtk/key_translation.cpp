#include "shell/src/gtk/key_translation.h"

#include <gtk/gtk.h>

namespace qh::shell {
namespace {

// In place of the buffer's own insertion, which the "insert-text" signal runs last: the buffer
// stays as it was, and the iterator the caller passed stays valid, since nothing changed.
void insert_nothing(GtkTextBuffer*, GtkTextIter*, const char*, int) {}

}  // namespace

void keep_typed_text_out_of_text_buffers() {
  // The class lives as long as the process; the signal's own handler reads the function from
  // it at each insertion, and no buffer type of ours derives from it.
  auto* buffers = static_cast<GtkTextBufferClass*>(g_type_class_ref(GTK_TYPE_TEXT_BUFFER));
  buffers->insert_text = insert_nothing;
}

}  // namespace qh::shell
