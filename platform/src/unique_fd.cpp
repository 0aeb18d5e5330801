#include "platform/src/unique_fd.h"

#include <unistd.h>

namespace qh::platform {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

void UniqueFd::reset(int fd) noexcept {
  // close(2) is not retried on EINTR: on Linux the descriptor is gone whatever it returns.
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

}  // namespace qh::platform
