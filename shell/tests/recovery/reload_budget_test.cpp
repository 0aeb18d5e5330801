// The bound on reloading a page whose web process keeps dying.
#include "shell/src/gtk/reload_budget.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace qh::shell {
namespace {

using std::chrono::seconds;

struct Crashes {
  const char* what;
  std::vector<int> at_seconds;  // when each crash happens, from the first
  std::vector<bool> reloaded;   // whether the page is loaded again after it
};

void PrintTo(const Crashes& crashes, std::ostream* out) {
  *out << crashes.what;
}

class ReloadBudgetTest : public testing::TestWithParam<Crashes> {};

TEST_P(ReloadBudgetTest, GrantsAtMostThreeLoadsInAnyMinute) {
  const Crashes& crashes = GetParam();
  ReloadBudget budget(3, seconds(60));
  const ReloadBudget::Clock::time_point start{seconds(1000)};
  std::vector<bool> reloaded;
  for (const int at : crashes.at_seconds) reloaded.push_back(budget.grant(start + seconds(at)));
  EXPECT_EQ(reloaded, crashes.reloaded) << crashes.what;
}

INSTANTIATE_TEST_SUITE_P(
    Crashes, ReloadBudgetTest,
    testing::Values(Crashes{"one crash", {0}, {true}},
                    Crashes{"a second one at once", {0, 1}, {true, true}},
                    Crashes{"a loop: the fourth within the minute is refused, so are the next",
                            {0, 1, 2, 3, 4},
                            {true, true, true, false, false}},
                    Crashes{"the oldest load leaves the minute: one more is granted, not two",
                            {0, 1, 2, 60, 60},
                            {true, true, true, true, false}},
                    Crashes{
                        "refusals count nothing: a minute after the granted ones all is open again",
                        {0, 1, 2, 30, 59, 62},
                        {true, true, true, false, false, true}},
                    Crashes{"crashes far apart come back every time",
                            {0, 100, 200, 300, 400},
                            {true, true, true, true, true}}),
    [](const auto& info) { return "case_" + std::to_string(info.index); });

}  // namespace
}  // namespace qh::shell
