#pragma once

#include <cstdint>

#include "app/src/sync/clock.h"

namespace qh::testing {

// A clock that stands where the test sets it.
class FixedClock final : public sync::Clock {
 public:
  explicit FixedClock(std::uint64_t now) : now_(now) {}
  std::uint64_t now() const override { return now_; }
  void set(std::uint64_t now) { now_ = now; }

 private:
  std::uint64_t now_;
};

}  // namespace qh::testing
