#include "app/src/sync/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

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
  // The same clock on both sides: time() reads a coarser one that can lag behind it.
  const auto system_seconds = [] {
    return static_cast<std::uint64_t>(
        duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
  };
  const std::uint64_t before = system_seconds();
  const std::uint64_t now = unix_now();
  const std::uint64_t after = system_seconds();
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
  EXPECT_EQ(SystemClock().now() - now <= 1, true);
}

}  // namespace
}  // namespace qh::sync
