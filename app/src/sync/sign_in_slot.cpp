#include "app/src/sync/sign_in_slot.h"

namespace qh::sync {

SignInSlot::Turn::~Turn() {
  if (slot_ != nullptr) slot_->leave(id_);
}

void SignInSlot::Turn::when_stopped(std::function<void()> stop) {
  if (slot_ != nullptr) slot_->set_stop(id_, std::move(stop));
}

SignInSlot::Turn SignInSlot::take() {
  std::unique_lock lock(mutex_);
  // Another newcomer may take the slot first when the holder leaves; it is then stopped in turn.
  while (holder_ != 0) {
    stop_requested_ = true;
    if (stop_holder_) stop_holder_();
    left_.wait(lock);
  }
  holder_ = next_id_++;
  stop_requested_ = false;
  stop_holder_ = nullptr;
  return Turn(this, holder_);
}

void SignInSlot::set_stop(std::uint64_t id, std::function<void()> stop) {
  std::lock_guard lock(mutex_);
  if (holder_ != id) return;
  stop_holder_ = std::move(stop);
  if (stop_requested_) stop_holder_();
}

void SignInSlot::leave(std::uint64_t id) {
  {
    std::lock_guard lock(mutex_);
    if (holder_ != id) return;
    holder_ = 0;
    stop_requested_ = false;
    stop_holder_ = nullptr;
  }
  left_.notify_all();
}

}  // namespace qh::sync
