#include "platform/src/poll.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace qh::platform {

int poll_until(std::span<pollfd> fds, Clock::time_point deadline) {
  while (true) {
    int timeout = -1;
    if (deadline != Clock::time_point::max()) {
      const Clock::time_point now = Clock::now();
      if (now >= deadline)
        timeout = 0;
      else {
        // Rounded up, so that a wait never ends a little before its deadline and spins.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        timeout = static_cast<int>(std::min<std::int64_t>(left, 60'000));
      }
    }
    const int ready = ::poll(fds.data(), fds.size(), timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready != 0 || timeout == 0) return ready;
    // A wait capped at a minute, or woken early by the clock's rounding: look again.
    if (Clock::now() >= deadline) return 0;
  }
}

bool wait_until(int fd, short events, Clock::time_point deadline) {
  pollfd entry{fd, events, 0};
  return poll_until(std::span(&entry, 1), deadline) != 0;
}

}  // namespace qh::platform
