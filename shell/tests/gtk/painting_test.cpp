#include "shell/src/gtk/painting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace qh::shell {
namespace {

// The value of `name` in the environment a launch context hands to the programs it starts.
std::optional<std::string> launched_value(GAppLaunchContext* context, const char* name) {
  char** environment = g_app_launch_context_get_environment(context);
  const char* value = g_environ_getenv(environment, name);
  std::optional<std::string> found;
  if (value != nullptr) found = value;
  g_strfreev(environment);
  return found;
}

class Painting : public testing::Test {
 protected:
  void SetUp() override {
    forget_painting_settings();
    unsetenv("GDK_DEBUG");
    unsetenv("WEBKIT_DISABLE_COMPOSITING_MODE");
  }
  void TearDown() override { SetUp(); }
};

TEST_F(Painting, TheWindowsSettingsStayOutOfTheProgramsItStarts) {
  draw_windows_without_gl();
  ASSERT_STREQ(std::getenv("GDK_DEBUG"), "gl-disable");
  ASSERT_STREQ(std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE"), "1");

  GAppLaunchContext* context = launch_context_without_painting_settings();
  EXPECT_EQ(launched_value(context, "GDK_DEBUG"), std::nullopt);
  EXPECT_EQ(launched_value(context, "WEBKIT_DISABLE_COMPOSITING_MODE"), std::nullopt);
  g_object_unref(context);

  forget_painting_settings();
  EXPECT_EQ(std::getenv("GDK_DEBUG"), nullptr);
  EXPECT_EQ(std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE"), nullptr);
}

TEST_F(Painting, WhatTheUserSetIsKeptAndPassedOn) {
  setenv("GDK_DEBUG", "misc", 1);
  draw_windows_without_gl();
  EXPECT_STREQ(std::getenv("GDK_DEBUG"), "misc");
  EXPECT_STREQ(std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE"), "1");

  GAppLaunchContext* context = launch_context_without_painting_settings();
  EXPECT_EQ(launched_value(context, "GDK_DEBUG"), "misc");
  EXPECT_EQ(launched_value(context, "WEBKIT_DISABLE_COMPOSITING_MODE"), std::nullopt);
  g_object_unref(context);

  forget_painting_settings();
  EXPECT_STREQ(std::getenv("GDK_DEBUG"), "misc");
}

}  // namespace
}  // namespace qh::shell
