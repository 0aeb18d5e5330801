#include "harness/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace qh::testing {
namespace {

using namespace std::chrono_literals;

ChildCommand shell(std::string script, std::vector<std::string> arguments = {}) {
  std::vector<std::string> argv = {"sh", "-c", std::move(script), "sh"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ChildCommand command(std::move(argv));
  command.first_line_within = 2s;
  return command;
}

TEST(ChildProcess, TheFirstLineComesFromWhereTheChildWritesIt) {
  struct Case {
    const char* what;
    ChildCommand command;
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {"standard output", shell("printf 'ready 1\\nlater\\n'; exec sleep 5"), "ready 1"},
      {"its own descriptor, named in argv",
       shell("echo 'not this' ; echo ':7' >&$1; exec sleep 5", {std::string(kLineDescriptor)}),
       ":7"},
      {"its own descriptor, named within a word",
       shell("echo at-fd >&\"${1#--fd=}\"; exec sleep 5", {"--fd=" + std::string(kLineDescriptor)}),
       "at-fd"},
      {"an empty first line", shell("echo; exec sleep 5"), ""},
      {"an end before any line", shell("exit 0"), std::nullopt},
      {"an end within a line", shell("printf half"), std::nullopt},
      {"a program that is not there", ChildCommand({"/nonexistent/helper"}), std::nullopt},
  };
  for (const Case& c : cases) {
    const ChildProcess child(c.command);
    EXPECT_TRUE(child.started()) << c.what;
    EXPECT_EQ(child.first_line(), c.line) << c.what;
  }
}

TEST(ChildProcess, AChildSilentPastTheDeadlineHasNoLine) {
  ChildCommand command = shell("exec sleep 10");
  command.first_line_within = 300ms;
  const auto started = std::chrono::steady_clock::now();
  ChildProcess child(std::move(command));
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(child.first_line(), std::nullopt);
  EXPECT_GE(waited, 300ms);
  EXPECT_LT(waited, 5s);
}

TEST(ChildProcess, WhatFollowsTheLineAndTheErrorsStayReadable) {
  ChildCommand command = shell("echo first; echo second; echo third; echo oops >&2");
  command.errors = ChildCommand::Errors::Kept;
  ChildProcess child(std::move(command));
  ASSERT_EQ(child.first_line(), "first");
  EXPECT_EQ(read_to_end(child.output()), "second\nthird\n");
  EXPECT_EQ(read_to_end(child.errors()), "oops\n");
  const auto status = child.wait_for_exit(5s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST(ChildProcess, AKeptInputEndsTheChildWhenItCloses) {
  ChildCommand command = shell("echo up; cat >/dev/null; exit 9");
  command.keep_input = true;
  ChildProcess child(std::move(command));
  ASSERT_EQ(child.first_line(), "up");
  EXPECT_EQ(child.wait_for_exit(200ms), std::nullopt) << "ended while its input was open";
  child.close_input();
  const auto status = child.wait_for_exit(5s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 9);
}

TEST(ChildProcess, StopSendsTheSignalAndTheEndKillsWhatIsLeft) {
  pid_t left = -1;
  {
    ChildProcess stopped(shell("trap 'exit 5' TERM; echo up; while :; do sleep 0.05; done"));
    ASSERT_EQ(stopped.first_line(), "up");
    const auto status = stopped.stop(SIGTERM, 5s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 5);

    ChildProcess running(shell("echo up; exec sleep 30"));
    ASSERT_EQ(running.first_line(), "up");
    left = running.pid();
  }
  // Reaped by the end of its object, so no process of that number is left.
  EXPECT_EQ(::kill(left, 0), -1);
}

TEST(ChildProcess, AReleasedChildOutlivesItsObject) {
  pid_t released = -1;
  {
    ChildProcess child(shell("echo up; exec sleep 30"));
    ASSERT_EQ(child.first_line(), "up");
    released = child.release();
  }
  EXPECT_EQ(::kill(released, 0), 0);
  ::kill(released, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(released, &status, 0), released);
  EXPECT_TRUE(WIFSIGNALED(status));
}

}  // namespace
}  // namespace qh::testing
