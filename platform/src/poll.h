#pragma once

#include <poll.h>

#include <chrono>
#include <span>

namespace qh::platform {

using Clock = std::chrono::steady_clock;

// poll(2) until one of `fds` has an event or `deadline` has passed (Clock::time_point::max()
// waits without end). An interrupted wait is resumed. Gives the number of entries with
// events, 0 when the deadline passed first, or -1 with errno set.
int poll_until(std::span<pollfd> fds, Clock::time_point deadline);

// Waits for `events` (POLLIN, POLLOUT) on one descriptor until `deadline`. True when it is
// ready or has failed (the next call on it tells which); false when the deadline passed.
bool wait_until(int fd, short events, Clock::time_point deadline);

}  // namespace qh::platform
