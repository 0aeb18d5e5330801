#include "harness/run_in_child.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace qh::testing {
namespace {

TEST(RunInChild, TheAnswerComesBackAndTheChildsChangesStayInIt) {
  int touched = 0;
  const ChildOutcome outcome = run_in_child([&] {
    touched = 1;
    return std::string(70000, 'a') + "end";  // more than a pipe holds at once
  });
  EXPECT_TRUE(outcome.ended_normally());
  EXPECT_EQ(outcome.answer, std::string(70000, 'a') + "end");
  EXPECT_EQ(touched, 0);
}

TEST(RunInChild, HowTheChildEndedIsInItsStatus) {
  struct Case {
    const char* what;
    std::function<std::string()> body;
    bool normal;
    int exit_code;  // -1: ended by a signal
    std::string answer;
  };
  const Case cases[] = {
      {"returns", [] { return std::string("x"); }, true, 0, "x"},
      {"throws", []() -> std::string { throw std::runtime_error("no"); }, false, 1, ""},
      {"leaves with its own code", []() -> std::string { ::_exit(3); }, false, 3, ""},
      {"is killed",
       []() -> std::string {
         ::raise(SIGKILL);
         return "";
       },
       false, -1, ""},
  };
  for (const Case& c : cases) {
    const ChildOutcome outcome = run_in_child(c.body);
    EXPECT_EQ(outcome.ended_normally(), c.normal) << c.what;
    if (c.exit_code < 0) {
      EXPECT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == SIGKILL) << c.what;
    } else {
      EXPECT_TRUE(WIFEXITED(outcome.status)) << c.what;
      EXPECT_EQ(WEXITSTATUS(outcome.status), c.exit_code) << c.what;
    }
    EXPECT_EQ(outcome.answer, c.answer) << c.what;
  }
}

}  // namespace
}  // namespace qh::testing
