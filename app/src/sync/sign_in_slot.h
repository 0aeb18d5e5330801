#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace qh::sync {

// The one sign-in of this program that may hold the loopback port. A new sign-in ends the one
// that waits (its wait ends as if cancelled) and takes the slot once that one has let go of
// the port, so a user who starts over is never told that the port is taken by their own
// earlier attempt.
class SignInSlot {
 public:
  // Holds the slot until it is destroyed.
  class Turn {
   public:
    Turn(Turn&& other) noexcept : slot_(other.slot_), id_(other.id_) { other.slot_ = nullptr; }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    Turn& operator=(Turn&&) = delete;
    ~Turn();

   private:
    friend class SignInSlot;
    Turn(SignInSlot* slot, std::uint64_t id) : slot_(slot), id_(id) {}
    SignInSlot* slot_;
    std::uint64_t id_;
  };

  // Asks the present holder, if any, to stop (its `stop` runs), waits until it has left, and
  // takes the slot. `stop` must be safe to call from another thread at any time while the
  // returned turn lives, and must make a wait that has not begun yet end at once.
  Turn take(std::function<void()> stop);

 private:
  void leave(std::uint64_t id);

  std::mutex mutex_;
  std::condition_variable left_;
  std::uint64_t next_id_ = 1;
  std::uint64_t holder_ = 0;  // 0: free
  std::function<void()> stop_holder_;
};

}  // namespace qh::sync
