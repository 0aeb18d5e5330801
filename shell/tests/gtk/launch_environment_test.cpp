// The environment a program started by the window gets: the browser opened for sign-in is
// started through the desktop's default for https, here a stand-in that writes down its
// environment.
#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/run_in_child.h"
#include "harness/temp_folder.h"
#include "shell/src/gtk/frame_memory.h"
#include "shell/src/gtk/opener.h"
#include "shell/src/gtk/painting.h"

namespace qh::shell {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// A desktop whose default for https is `recorder`, which writes its environment to `written`.
void make_recording_desktop(const fs::path& home, const fs::path& written) {
  const fs::path recorder = home / "recorder.sh";
  write_file(recorder, "#!/bin/sh\nenv > '" + written.string() + ".part' && mv '" +
                           written.string() + ".part' '" + written.string() + "'\n");
  ::chmod(recorder.c_str(), 0700);
  write_file(home / "data/applications/qh-recorder.desktop",
             "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + recorder.string() +
                 " %u\nMimeType=x-scheme-handler/https;\n");
  write_file(home / "config/mimeapps.list",
             "[Default Applications]\nx-scheme-handler/https=qh-recorder.desktop\n");
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_DATA_DIRS", (home / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", (home / "config").c_str(), 1);
}

// The environment the opened browser got, as NAME=value lines, after the window's process set
// itself up as the program does (the heap's thresholds, then painting on the CPU) with
// `users_own` in its environment from the start.
std::vector<std::string> browser_environment(const std::vector<std::string>& users_own) {
  testing::TempFolder home;
  const fs::path written = home.path() / "environment";
  const testing::ChildOutcome child = testing::run_in_child([&] {
    for (const std::string& variable : users_own) putenv(const_cast<char*>(variable.c_str()));
    make_recording_desktop(home.path(), written);
    keep_freed_memory_for_reuse();
    apply_painting(Painting::cpu);
    bool done = false;
    std::string failure;
    launch_default_app("https://sign-in.example/authorize",
                       [&](std::expected<void, std::string> opened) {
                         if (!opened) failure = opened.error();
                         done = true;
                       });
    while (!done) g_main_context_iteration(nullptr, TRUE);
    return failure;
  });
  EXPECT_TRUE(child.ended_normally()) << child.status;
  EXPECT_EQ(child.answer, "");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(written) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ifstream in(written);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> named(const std::vector<std::string>& lines, const std::string& name) {
  std::vector<std::string> found;
  for (const std::string& line : lines)
    if (line.starts_with(name + "=")) found.push_back(line);
  return found;
}

TEST(LaunchedPrograms, GetTheUsersEnvironmentWithoutWhatTheWindowSetForItself) {
  const std::string gl_off = gl_off_setting().name;
  struct Case {
    std::vector<std::string> users_own;
    std::vector<std::string> tunables, gl_switch, compositing;  // what the browser sees
  };
  const Case cases[] = {
      {{"QH_USERS_OWN=kept"}, {}, {}, {}},
      {{"QH_USERS_OWN=kept", "GLIBC_TUNABLES=glibc.malloc.perturb=1", gl_off + "=misc",
        "WEBKIT_DISABLE_COMPOSITING_MODE=0"},
       {"GLIBC_TUNABLES=glibc.malloc.perturb=1"},
       {gl_off + "=misc"},
       {"WEBKIT_DISABLE_COMPOSITING_MODE=0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.users_own.size());
    const std::vector<std::string> seen = browser_environment(c.users_own);
    ASSERT_THAT(seen, ::testing::Contains("QH_USERS_OWN=kept")) << "the browser never started";
    EXPECT_EQ(named(seen, "GLIBC_TUNABLES"), c.tunables);
    EXPECT_EQ(named(seen, gl_off), c.gl_switch);
    EXPECT_EQ(named(seen, "WEBKIT_DISABLE_COMPOSITING_MODE"), c.compositing);
  }
}

}  // namespace
}  // namespace qh::shell
