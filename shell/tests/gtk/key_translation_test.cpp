// The toolkit's text buffers take no text once the program has shut them: the web view's hidden
// key-translating text view would otherwise keep everything typed.
#include "shell/src/gtk/key_translation.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "harness/xvfb.h"

namespace qh::shell {
namespace {

int characters(GtkTextBuffer* buffer) {
  return gtk_text_buffer_get_char_count(buffer);
}

TEST(KeyTranslation, NoTextBufferTakesTextThroughAnyOfItsRoads) {
  testing::ensure_display();
  ASSERT_TRUE(gtk_init_check());
  keep_typed_text_out_of_text_buffers();

  GtkWidget* view = g_object_ref_sink(gtk_text_view_new());
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  gtk_text_buffer_insert_at_cursor(buffer, "mp-typed", -1);
  EXPECT_EQ(characters(buffer), 0);
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(buffer, &end);
  gtk_text_buffer_insert_interactive(buffer, &end, "Zebra", -1, TRUE);
  EXPECT_EQ(characters(buffer), 0);
  gtk_text_buffer_set_text(buffer, "Kiesel", -1);
  EXPECT_EQ(characters(buffer), 0);
  // What the text view inserts for a committed key.
  g_signal_emit_by_name(view, "insert-at-cursor", "Horizont");
  EXPECT_EQ(characters(buffer), 0);
  // Nothing to undo either: the history records no insertion.
  EXPECT_FALSE(gtk_text_buffer_get_can_undo(buffer));
  g_object_unref(view);
}

}  // namespace
}  // namespace qh::shell
