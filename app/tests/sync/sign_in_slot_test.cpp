#include "app/src/sync/sign_in_slot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

namespace qh::sync {
namespace {

// A holder that waits until it is told to stop, as a sign-in waits for its callback.
struct Waiter {
  std::mutex mutex;
  std::condition_variable changed;
  bool stop_requested = false;

  void stop() {
    std::lock_guard lock(mutex);
    stop_requested = true;
    changed.notify_all();
  }
  bool wait_for_stop(std::chrono::seconds bound) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, bound, [&] { return stop_requested; });
  }
};

TEST(SignInSlot, ANewcomerStopsTheHolderAndWaitsUntilItHasLeft) {
  SignInSlot slot;
  Waiter first;
  std::atomic<bool> first_left{false};
  std::optional<SignInSlot::Turn> turn(slot.take());
  turn->when_stopped([&] { first.stop(); });
  std::thread holder([&] {
    EXPECT_TRUE(first.wait_for_stop(std::chrono::seconds(10)));
    first_left = true;
    turn.reset();
  });
  {
    const SignInSlot::Turn second = slot.take();
    // The second may only hold the slot once the first has let go of it.
    EXPECT_TRUE(first_left);
  }
  holder.join();
}

TEST(SignInSlot, AFreeSlotIsTakenWithoutStoppingAnyone) {
  SignInSlot slot;
  bool stopped = false;
  {
    SignInSlot::Turn turn = slot.take();
    turn.when_stopped([&] { stopped = true; });
  }
  const SignInSlot::Turn again = slot.take();
  EXPECT_FALSE(stopped);
}

// A newcomer that asks before the holder has said how to stop it: the holder stops as soon as
// it does.
TEST(SignInSlot, AStopAskedForEarlyRunsOnceTheHolderCanStop) {
  SignInSlot slot;
  std::optional<SignInSlot::Turn> turn(slot.take());
  std::thread newcomer([&] { const SignInSlot::Turn second = slot.take(); });
  Waiter holder;
  // The newcomer's request may come before or after this line; either way the holder stops.
  turn->when_stopped([&] { holder.stop(); });
  EXPECT_TRUE(holder.wait_for_stop(std::chrono::seconds(10)));
  turn.reset();
  newcomer.join();
}

}  // namespace
}  // namespace qh::sync
