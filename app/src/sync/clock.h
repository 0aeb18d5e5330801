#pragma once

#include <chrono>
#include <cstdint>

namespace qh::sync {

// Whole seconds since 1970-01-01 00:00:00 UTC, the fraction cut off; 0 for any instant before.
std::uint64_t unix_seconds(std::chrono::system_clock::time_point instant);

// The system clock's current time by the rule of unix_seconds. Never fails.
std::uint64_t unix_now();

// The clock as the sign-in and the sync see it, so that tests can set the time.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint64_t now() const = 0;
};

class SystemClock final : public Clock {
 public:
  std::uint64_t now() const override { return unix_now(); }
};

}  // namespace qh::sync
