#include "shell/src/gtk/painting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "harness/run_in_child.h"
#include "harness/saved_environment.h"
#include "harness/xvfb.h"
#include "shell/src/gtk/own_environment.h"
#include "shell/tests/gtk/page_script.h"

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

std::optional<std::string> value_of(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

TEST(PaintingFor, OnlyAHardwareRendererGetsTheToolkitsDefaults) {
  struct Case {
    std::optional<std::string_view> renderer;
    Painting painting;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", Painting::cpu},
      {"softpipe", Painting::cpu},
      {"Mesa softpipe", Painting::cpu},
      {"swrast", Painting::cpu},
      {"Software Rasterizer", Painting::cpu},
      {"LLVMPIPE", Painting::cpu},
      {std::nullopt, Painting::cpu},
      {"", Painting::cpu},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)",
       Painting::toolkit_defaults},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Painting::toolkit_defaults},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", Painting::toolkit_defaults},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(painting_for(c.renderer), c.painting) << c.renderer.value_or("(no GL)");
  }
}

class PaintingSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    forget_own_variables();
    for (const char* name : kNames) unsetenv(name);
  }
  void TearDown() override { SetUp(); }

  static constexpr const char* kNames[] = {"GDK_DEBUG", "GDK_DISABLE", "GSK_RENDERER",
                                           "WEBKIT_DISABLE_COMPOSITING_MODE"};
  const qh::testing::SavedEnvironment saved_{
      {"GDK_DEBUG", "GDK_DISABLE", "GSK_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE"}};
  const GlOffSetting gl_off_ = gl_off_setting();
};

TEST_F(PaintingSettings, TheCpuPathTurnsGlOffForGtkAndTheWebView) {
  apply_painting(Painting::cpu);
  EXPECT_EQ(value_of(gl_off_.name), gl_off_.value);
  EXPECT_EQ(value_of("WEBKIT_DISABLE_COMPOSITING_MODE"), "1");
  EXPECT_TRUE(web_view_paints_on_cpu());
}

TEST_F(PaintingSettings, AHardwareRendererKeepsTheToolkitsDefaults) {
  apply_painting(Painting::toolkit_defaults);
  for (const char* name : kNames) EXPECT_EQ(value_of(name), std::nullopt) << name;
  EXPECT_FALSE(web_view_paints_on_cpu());
}

TEST_F(PaintingSettings, WhatTheUserSetWins) {
  struct Case {
    const char* name;
    const char* value;
    std::optional<std::string> gl_off;  // what the GL switch then holds
    std::optional<std::string> compositing_off;
    bool view_on_cpu;
  };
  const Case cases[] = {
      {gl_off_.name, "misc", "misc", "1", true},
      {"GSK_RENDERER", "gl", std::nullopt, "1", true},
      {"WEBKIT_DISABLE_COMPOSITING_MODE", "0", gl_off_.value, "0", false},
  };
  for (const Case& c : cases) {
    SetUp();
    setenv(c.name, c.value, 1);
    apply_painting(Painting::cpu);
    EXPECT_EQ(value_of(c.name), c.value);
    EXPECT_EQ(value_of(gl_off_.name), c.gl_off) << c.name;
    EXPECT_EQ(value_of("WEBKIT_DISABLE_COMPOSITING_MODE"), c.compositing_off) << c.name;
    EXPECT_EQ(web_view_paints_on_cpu(), c.view_on_cpu) << c.name;
  }
}

TEST_F(PaintingSettings, TheWindowsSettingsStayOutOfTheProgramsItStarts) {
  apply_painting(Painting::cpu);
  GAppLaunchContext* context = launch_context_without_own_variables();
  EXPECT_EQ(launched_value(context, gl_off_.name), std::nullopt);
  EXPECT_EQ(launched_value(context, "WEBKIT_DISABLE_COMPOSITING_MODE"), std::nullopt);
  g_object_unref(context);

  forget_own_variables();
  EXPECT_EQ(value_of(gl_off_.name), std::nullopt);
  EXPECT_EQ(value_of("WEBKIT_DISABLE_COMPOSITING_MODE"), std::nullopt);
}

TEST_F(PaintingSettings, TheUsersOwnSettingsArePassedOn) {
  setenv(gl_off_.name, "misc", 1);
  apply_painting(Painting::cpu);
  GAppLaunchContext* context = launch_context_without_own_variables();
  EXPECT_EQ(launched_value(context, gl_off_.name), "misc");
  EXPECT_EQ(launched_value(context, "WEBKIT_DISABLE_COMPOSITING_MODE"), std::nullopt);
  g_object_unref(context);

  forget_own_variables();
  EXPECT_EQ(value_of(gl_off_.name), "misc");
}

// What a window of a fresh GTK renders with after apply_painting(`painting`), and what GTK printed
// while it came up: GTK reads its switches once, so each window is shown in a child process.
struct Shown {
  std::string renderer;
  std::string printed;
};

Shown window_shown_with(Painting painting) {
  testing::ensure_display();
  const testing::ChildOutcome child = testing::run_in_child([painting] {
    FILE* printed = std::tmpfile();
    dup2(fileno(printed), STDERR_FILENO);
    apply_painting(painting);
    if (!gtk_init_check()) return std::string("no display|");
    GtkWidget* window = gtk_window_new();
    gtk_window_present(GTK_WINDOW(window));
    testing::spin_until([&] { return gtk_widget_get_mapped(window); });
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window));
    std::string answer = renderer != nullptr ? G_OBJECT_TYPE_NAME(renderer) : "none";
    answer += '|';
    std::fflush(stderr);
    std::rewind(printed);
    for (int c; (c = std::fgetc(printed)) != EOF;) answer += static_cast<char>(c);
    return answer;
  });
  EXPECT_TRUE(child.ended_normally()) << child.status;
  const std::size_t bar = child.answer.find('|');
  if (bar == std::string::npos) return {child.answer, ""};
  return {child.answer.substr(0, bar), child.answer.substr(bar + 1)};
}

TEST_F(PaintingSettings, TheCpuPathsWindowPaintsWithCairoAndGtkTakesTheSwitchSilently) {
  // A child of a process whose GTK is up would inherit its choice.
  if (gtk_is_initialized())
    GTEST_SKIP() << "GTK is already up in this process: run this test alone";
  const Shown cpu = window_shown_with(Painting::cpu);
  EXPECT_EQ(cpu.renderer, "GskCairoRenderer");
  EXPECT_EQ(cpu.printed.find("Unrecognized"), std::string::npos) << cpu.printed;
  // The display offers GL (a software one), which the toolkit's defaults take.
  const Shown defaults = window_shown_with(Painting::toolkit_defaults);
  EXPECT_THAT(defaults.renderer, ::testing::AnyOf("GskGLRenderer", "GskNglRenderer"));
}

class MotionPreference : public PaintingSettings {
 protected:
  void SetUp() override {
    PaintingSettings::SetUp();
    testing::ensure_display();
    ASSERT_TRUE(gtk_init_check());
    gtk_settings_reset_property(gtk_settings_get_default(), "gtk-enable-animations");
  }
  void TearDown() override {
    gtk_settings_reset_property(gtk_settings_get_default(), "gtk-enable-animations");
    PaintingSettings::TearDown();
  }

  // What a page in a web view made now answers to the media query for less motion.
  static std::string page_asked_for_less_motion() {
    WebKitWebView* view = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new()));
    webkit_web_view_load_html(view, "<p>bar</p>", "about:blank");
    testing::ScriptOutcome outcome;
    const auto ask = [&](const char* body) {
      outcome = {};
      testing::start_script(view, body, nullptr, outcome);
      return testing::spin_until([&] { return outcome.done; });
    };
    EXPECT_TRUE(testing::spin_until([&] {
      return ask("return document.readyState + document.body?.textContent;") &&
             outcome.json == R"("completebar")";
    }));
    ask("return matchMedia('(prefers-reduced-motion: reduce)').matches;");
    g_object_unref(view);
    return outcome.json;
  }
};

TEST_F(MotionPreference, ThePageIsAskedForLessMotionWhereTheViewPaintsOnTheCpu) {
  struct Case {
    Painting painting;
    const char* compositing_off;  // the user's WEBKIT_DISABLE_COMPOSITING_MODE, if any
    const char* less_motion;
  };
  const Case cases[] = {
      {Painting::cpu, nullptr, "true"},
      {Painting::toolkit_defaults, nullptr, "false"},
      {Painting::cpu, "0", "false"},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.compositing_off != nullptr)
      setenv("WEBKIT_DISABLE_COMPOSITING_MODE", c.compositing_off, 1);
    apply_painting(c.painting);
    apply_painting_to(gtk_settings_get_default());
    EXPECT_EQ(page_asked_for_less_motion(), c.less_motion)
        << static_cast<int>(c.painting) << " " << (c.compositing_off ? c.compositing_off : "-");
  }
}

TEST_F(MotionPreference, ADesktopThatAsksForLessMotionIsHeardOnEveryPath) {
  g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
  apply_painting(Painting::toolkit_defaults);
  apply_painting_to(gtk_settings_get_default());
  EXPECT_EQ(page_asked_for_less_motion(), "true");
}

}  // namespace
}  // namespace qh::shell
