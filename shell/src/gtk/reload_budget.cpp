#include "shell/src/gtk/reload_budget.h"

namespace qh::shell {

bool ReloadBudget::grant(Clock::time_point now) {
  while (!granted_.empty() && now - granted_.front() >= span_) granted_.pop_front();
  if (granted_.size() >= most_) return false;
  granted_.push_back(now);
  return true;
}

}  // namespace qh::shell
