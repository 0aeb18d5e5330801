#pragma once

#include <cstdint>
#include <expected>

#include "platform/src/unique_fd.h"

namespace qh::platform {

// A TCP socket listening on 127.0.0.1 only.
struct LoopbackSocket {
  UniqueFd fd;
  std::uint16_t port = 0;  // the port it listens on, also when 0 was asked for
};

inline constexpr int kListenBacklog = 128;

// Listens on 127.0.0.1 and `port`; 0 lets the system pick a free port. The socket does not
// block: accept_connection() on it answers EAGAIN when no connection waits. The error is the
// errno of the step that failed (os_message() gives its text).
std::expected<LoopbackSocket, int> listen_on_loopback(std::uint16_t port);

// The next connection waiting on a listening socket, blocking and close-on-exec; the errno
// (EAGAIN: none waits) otherwise.
std::expected<UniqueFd, int> accept_connection(int listen_fd);

// A blocking connection to 127.0.0.1 and `port`, for clients (the tests' among them).
std::expected<UniqueFd, int> connect_to_loopback(std::uint16_t port);

}  // namespace qh::platform
