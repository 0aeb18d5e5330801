#include "platform/src/socket_io.h"

#include <sys/socket.h>

#include <cerrno>

namespace qh::platform {

std::expected<void, int> send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return std::unexpected(errno);
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return {};
}

std::expected<std::size_t, int> receive_until(int fd, std::span<char> buffer,
                                              Clock::time_point deadline) {
  while (true) {
    if (!wait_until(fd, POLLIN, deadline)) return std::unexpected(ETIMEDOUT);
    const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (got >= 0) return static_cast<std::size_t>(got);
    // EAGAIN: woken without data (a spurious readiness); wait again.
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return std::unexpected(errno);
  }
}

}  // namespace qh::platform
