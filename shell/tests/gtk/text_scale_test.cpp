// The page's zoom from the desktop's text resolution, and the steps of Ctrl+plus and Ctrl+minus
// on top of it, which stop where the page would grow past twice its size.
#include "shell/src/gtk/text_scale.h"

#include <gtest/gtest.h>

namespace qh::shell {
namespace {

TEST(PageZoom, FollowsTheDesktopsTextResolution) {
  const struct {
    int xft_dpi;
    double factor;
  } cases[] = {
      {-1, 1.0},         // the toolkit's default
      {0, 1.0},          // unset by the desktop
      {96 * 1024, 1.0},  // the resolution CSS pixels are drawn at
      {120 * 1024, 1.25}, {144 * 1024, 1.5},
      {192 * 1024, 2.0},  {72 * 1024, 0.75},  // smaller text than the default too
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(PageZoom::desktop_factor(c.xft_dpi), c.factor) << c.xft_dpi;
  }
}

TEST(PageZoom, StepsUpAndDownWithinTwiceThePagesSize) {
  const struct {
    double user;
    int direction;
    double desktop;
    double next;
  } cases[] = {
      {1.0, +1, 1.0, 1.1},   {1.0, -1, 1.0, 0.9},  {1.1, +1, 1.0, 1.25},
      {1.05, +1, 1.0, 1.1},  {1.05, -1, 1.0, 1.0},  // between two steps
      {2.0, +1, 1.0, 2.0},   {0.5, -1, 1.0, 0.5},   // the ends of the steps
      {1.0, +1, 2.0, 1.0},    // the desktop alone gives twice the size already
      {1.1, +1, 1.5, 1.25},   // 1.875 in all
      {1.25, +1, 1.5, 1.25},  // 2.25 would not fit
      {1.25, -1, 1.5, 1.1},   // down is always open
      {1.0, -1, 2.0, 0.9},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(PageZoom::stepped(c.user, c.direction, c.desktop), c.next)
        << c.user << " " << c.direction << " " << c.desktop;
  }
}

}  // namespace
}  // namespace qh::shell
