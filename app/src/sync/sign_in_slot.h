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

    // `stop` ends this sign-in's wait; it runs when a newer sign-in asks for the slot, at once
    // when one has asked already. It may run on another thread.
    void when_stopped(std::function<void()> stop);

   private:
    friend class SignInSlot;
    Turn(SignInSlot* slot, std::uint64_t id) : slot_(slot), id_(id) {}
    SignInSlot* slot_;
    std::uint64_t id_;
  };

  // Asks the present holder, if any, to stop, waits until it has left, and takes the slot.
  Turn take();

 private:
  void leave(std::uint64_t id);
  void set_stop(std::uint64_t id, std::function<void()> stop);

  std::mutex mutex_;
  std::condition_variable left_;
  std::uint64_t next_id_ = 1;
  std::uint64_t holder_ = 0;  // 0: free
  bool stop_requested_ = false;
  std::function<void()> stop_holder_;
};

}  // namespace qh::sync
