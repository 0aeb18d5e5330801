#include "app/src/sync/clock.h"

namespace qh::sync {

std::uint64_t unix_seconds(std::chrono::system_clock::time_point instant) {
  const auto since_epoch = instant.time_since_epoch();
  if (since_epoch < std::chrono::system_clock::duration::zero()) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

std::uint64_t unix_now() {
  return unix_seconds(std::chrono::system_clock::now());
}

}  // namespace qh::sync
