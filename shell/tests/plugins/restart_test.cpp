#include "shell/src/plugins/restart.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "harness/temp_folder.h"
#include "shell/src/updater/replace_executable.h"

namespace qh::shell {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The test restarts a child of itself; the fresh start finds the marker in its environment,
// records its arguments and leaves with a code of its own.
TEST(Restart, StartsTheSameProgramAgainWithTheSameArguments) {
  if (const char* record = std::getenv("QH_TEST_RESTARTED_INTO")) {
    std::ofstream(record, std::ios::binary) << read_file("/proc/self/cmdline");
    _exit(42);
  }
  const testing::TempFolder folder;
  const std::string record = (folder.path() / "record").string();
  const pid_t child = fork();
  if (child == 0) {
    setenv("QH_TEST_RESTARTED_INTO", record.c_str(), 1);
    restart_process(executable_path());
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 42);
  EXPECT_EQ(read_file(record), read_file("/proc/self/cmdline"));
}

// An update replaces the file at the path read at start-up; the restart must start what is
// there now, not the program that was running.
TEST(Restart, AfterAnUpdateStartsTheNewProgram) {
  const testing::TempFolder folder;
  const std::string program = (folder.path() / "quillhaven").string();
  const std::string record = (folder.path() / "record").string();
  std::ofstream(program) << "#!/bin/sh\nexit 1\n";
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  const std::string fresh = "#!/bin/sh\necho new > '" + record + "'\nexit 43\n";

  const pid_t child = fork();
  if (child == 0) {
    const auto replaced = replace_executable(
        program, {reinterpret_cast<const std::uint8_t*>(fresh.data()), fresh.size()});
    if (!replaced) _exit(2);
    restart_process(program);
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 43);
  EXPECT_EQ(read_file(record), "new\n");
}

TEST(Restart, ReportsAnExecutableThatCannotStart) {
  EXPECT_EQ(restart_process("/nonexistent/quillhaven"), "No such file or directory");
  EXPECT_TRUE(executable_path().ends_with("test_shell_plugins"));
}

}  // namespace
}  // namespace qh::shell
