#include "platform/src/poll.h"

#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "platform/src/unique_fd.h"

namespace qh::platform {
namespace {

using namespace std::chrono_literals;

struct Pipe {
  Pipe() {
    int ends[2];
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    read_end.reset(ends[0]);
    write_end.reset(ends[1]);
  }
  UniqueFd read_end;
  UniqueFd write_end;
};

TEST(PollUntil, EndsAtTheDeadlineAndNotBefore) {
  Pipe pipe;
  const Clock::time_point deadline = Clock::now() + 50ms;
  EXPECT_FALSE(wait_until(pipe.read_end.get(), POLLIN, deadline));
  EXPECT_GE(Clock::now(), deadline);
  // A deadline already passed is a look without waiting.
  EXPECT_FALSE(wait_until(pipe.read_end.get(), POLLIN, Clock::now() - 1s));
}

TEST(PollUntil, TellsWhichDescriptorBecameReady) {
  Pipe quiet;
  Pipe busy;
  std::thread writer([&] {
    std::this_thread::sleep_for(20ms);
    (void)!::write(busy.write_end.get(), "x", 1);
  });
  pollfd fds[2] = {{quiet.read_end.get(), POLLIN, 0}, {busy.read_end.get(), POLLIN, 0}};
  // Without end: only the write can wake it.
  EXPECT_EQ(poll_until(fds, Clock::time_point::max()), 1);
  writer.join();
  EXPECT_EQ(fds[0].revents, 0);
  EXPECT_TRUE(fds[1].revents & POLLIN);
}

}  // namespace
}  // namespace qh::platform
