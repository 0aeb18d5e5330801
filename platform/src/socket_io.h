#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string_view>

#include "platform/src/poll.h"

namespace qh::platform {

// Writes all of `bytes` to a connected socket, resuming after interruptions and short writes.
// A peer that has gone gives EPIPE, never SIGPIPE. The errno of the failed write otherwise.
std::expected<void, int> send_all(int fd, std::string_view bytes);

// One recv(2) into `buffer` once the socket is readable, waiting until `deadline` at most: the
// number of bytes read (0: the peer closed its side), or the errno (ETIMEDOUT: nothing came in
// time).
std::expected<std::size_t, int> receive_until(int fd, std::span<char> buffer,
                                              Clock::time_point deadline);

}  // namespace qh::platform
