#include "app/src/sync/token_lifetime.h"

#include <gtest/gtest.h>

#include <limits>

namespace qh::sync {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(TokenExpiresAt, LifetimeRule) {
  struct Case {
    std::uint64_t now;
    std::int64_t expires_in;
    std::int64_t expires_at;
  };
  for (const auto& c : {
           Case{1000000, 3600, 1003570},
           Case{1000000, 0, 1000570},   // no lifetime in the reply
           Case{1000000, -5, 1000570},  // a negative one counts as none
           Case{1000000, kMin, 1000570},
           Case{1000000, 10, 999980},  // already in the past
           Case{1000000, 30, 1000000},
           Case{1000000, 1, 999971},
           Case{0, 0, 570},
           Case{10, 1, -19},
           // No upper bound on expires_in: the sum wraps around.
           Case{100, kMax, kMin + 100 - 30 - 1},
           Case{30, kMax, kMax},
       }) {
    EXPECT_EQ(token_expires_at(c.now, c.expires_in), c.expires_at)
        << "now " << c.now << ", expires_in " << c.expires_in;
  }
}

TEST(TokenExpired, FromExpiresAtOn) {
  struct Case {
    std::uint64_t now;
    std::int64_t expires_at;
    bool expired;
  };
  for (const auto& c : {
           Case{999, 1000, false},
           Case{1000, 1000, true},
           Case{1001, 1000, true},
           Case{0, 0, true},
           Case{0, -1, true},  // a negative expires_at from a wrapped sum is always expired
           Case{5, kMin, true},
           Case{5, kMax, false},
       }) {
    EXPECT_EQ(token_expired(c.now, c.expires_at), c.expired)
        << "now " << c.now << ", expires_at " << c.expires_at;
  }
}

}  // namespace
}  // namespace qh::sync
