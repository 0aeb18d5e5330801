// What the program withdraws from the X clipboards, on a real display.
#include "shell/src/gtk/clipboard_guard.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "harness/xvfb.h"

namespace qh::shell {
namespace {

class ClipboardGuardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::ensure_display();
    ASSERT_TRUE(gtk_init_check());
  }

  static GdkClipboard* clipboard() { return gdk_display_get_clipboard(gdk_display_get_default()); }
  static GdkClipboard* primary() {
    return gdk_display_get_primary_clipboard(gdk_display_get_default());
  }

  // Whether `board` offers a text to whoever asks for one (this program or another).
  static bool offers_text(GdkClipboard* board) {
    GdkContentFormats* formats = gdk_clipboard_get_formats(board);
    return gdk_content_formats_contain_gtype(formats, G_TYPE_STRING) ||
           gdk_content_formats_contain_mime_type(formats, "text/plain;charset=utf-8") ||
           gdk_content_formats_contain_mime_type(formats, "text/plain");
  }
};

// The engine writes the page's copy as this program's own content, as set_text does.
TEST_F(ClipboardGuardTest, TheProgramsOwnCopyIsWithdrawnAndTheClipboardKeptEmpty) {
  gdk_clipboard_set_text(clipboard(), "Kupfer-Zinn-93");
  ASSERT_TRUE(offers_text(clipboard()));
  withdraw_page_copies();
  EXPECT_TRUE(gdk_clipboard_is_local(clipboard()));
  EXPECT_FALSE(offers_text(clipboard()));
  // Once more changes nothing.
  GdkContentProvider* withdrawn = gdk_clipboard_get_content(clipboard());
  withdraw_page_copies();
  EXPECT_EQ(gdk_clipboard_get_content(clipboard()), withdrawn);
}

TEST_F(ClipboardGuardTest, TheGuardWithdrawsEverySelectionOfTheProgramAtOnce) {
  PrimarySelectionGuard guard;
  for (const char* selected : {"••••••••", "Zahnrad-Kette-41"}) {
    gdk_clipboard_set_text(primary(), selected);
    EXPECT_TRUE(gdk_clipboard_is_local(primary())) << selected;
    EXPECT_FALSE(offers_text(primary())) << selected;
  }
}

}  // namespace
}  // namespace qh::shell
