#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace qh::shell {

// How often a page whose web process died is loaded anew: a page that crashes now and then
// comes back each time, but one that keeps crashing as soon as it loads (the same fault met
// again at start) is not reloaded for ever. A load is granted while fewer than `most` loads
// were granted within the last `span`; a refusal grants nothing and counts nothing.
class ReloadBudget {
 public:
  using Clock = std::chrono::steady_clock;

  ReloadBudget(std::size_t most, Clock::duration span) : most_(most), span_(span) {}

  // Whether the page may be loaded again after a crash at `now`; times never go back.
  bool grant(Clock::time_point now);

 private:
  std::size_t most_;
  Clock::duration span_;
  std::deque<Clock::time_point> granted_;  // within the last span, oldest first
};

}  // namespace qh::shell
