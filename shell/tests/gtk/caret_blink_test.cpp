#include "shell/src/gtk/caret_blink.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "harness/xvfb.h"
#include "shell/tests/gtk/page_script.h"

namespace qh::shell {
namespace {

constexpr const char* kProperties[] = {"gtk-cursor-blink", "gtk-cursor-blink-timeout"};

class CaretBlink : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ensure_display();
    ASSERT_TRUE(gtk_init_check());
    settings_ = gtk_settings_get_default();
    reset();
  }
  void TearDown() override { reset(); }

  void reset() {
    for (const char* name : kProperties) gtk_settings_reset_property(settings_, name);
  }

  bool blinks() const {
    gboolean blink = FALSE;
    g_object_get(settings_, "gtk-cursor-blink", &blink, nullptr);
    return blink;
  }

  GtkSettings* settings_ = nullptr;
};

TEST_F(CaretBlink, StopsAfterTheDesktopsTimeoutAndBlinksAgainWithoutTheWindow) {
  g_object_set(settings_, "gtk-cursor-blink-timeout", 1, nullptr);
  GtkWindow* window = GTK_WINDOW(gtk_window_new());
  stop_caret_blink_when_idle(window);
  EXPECT_TRUE(blinks());
  EXPECT_TRUE(testing::spin_until([&] { return !blinks(); }, 5));
  gtk_window_destroy(window);
  // What the window changed goes with it: the next window starts with the desktop's setting.
  EXPECT_TRUE(blinks());
}

}  // namespace
}  // namespace qh::shell
