#include "platform/src/unique_fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace qh::platform {
namespace {

bool is_open(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

int open_pipe_end() {
  int ends[2];
  EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ::close(ends[1]);
  return ends[0];
}

TEST(UniqueFd, ClosesItsDescriptorWhenDestroyed) {
  const int fd = open_pipe_end();
  {
    UniqueFd owner(fd);
  }
  EXPECT_FALSE(is_open(fd));
}

TEST(UniqueFd, MovingHandsTheDescriptorOnAndClosesTheOneReplaced) {
  const int first = open_pipe_end();
  const int second = open_pipe_end();
  UniqueFd a(first);
  UniqueFd b(second);
  b = std::move(a);
  EXPECT_FALSE(is_open(second));
  EXPECT_EQ(b.get(), first);
  EXPECT_FALSE(a);
  UniqueFd c(std::move(b));
  EXPECT_EQ(c.get(), first);
  EXPECT_TRUE(is_open(first));
}

TEST(UniqueFd, ReleaseGivesTheDescriptorUpAndResetClosesIt) {
  const int fd = open_pipe_end();
  {
    UniqueFd owner(fd);
    EXPECT_EQ(owner.release(), fd);
  }
  EXPECT_TRUE(is_open(fd));
  UniqueFd owner(fd);
  owner.reset();
  EXPECT_FALSE(is_open(fd));
  EXPECT_EQ(owner.get(), -1);
}

}  // namespace
}  // namespace qh::platform
