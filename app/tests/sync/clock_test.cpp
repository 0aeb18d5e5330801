#include "app/src/sync/clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace qh::sync {
namespace {

using namespace std::chrono;

TEST(UnixSeconds, CutsTheFractionAndGivesZeroBefore1970) {
  const system_clock::time_point epoch{};
  struct Case {
    system_clock::time_point instant;
    std::uint64_t seconds;
  };
  for (const auto& c : {
           Case{epoch, 0},
           Case{epoch + milliseconds(999), 0},
           Case{epoch + milliseconds(1999), 1},
           Case{epoch + seconds(1700000000) + milliseconds(900), 1700000000},
           Case{epoch - nanoseconds(1), 0},
           Case{epoch - milliseconds(1500), 0},
           Case{epoch - hours(24 * 365), 0},
       }) {
    EXPECT_EQ(unix_seconds(c.instant), c.seconds)
        << duration_cast<milliseconds>(c.instant - epoch).count() << " ms";
  }
}

TEST(UnixNow, FollowsTheSystemClock) {
  const auto before = static_cast<std::uint64_t>(std::time(nullptr));
  const std::uint64_t now = unix_now();
  const auto after = static_cast<std::uint64_t>(std::time(nullptr));
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
  EXPECT_EQ(SystemClock().now() - now <= 1, true);
}

}  // namespace
}  // namespace qh::sync
