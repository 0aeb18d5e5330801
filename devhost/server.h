#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "devhost/routes.h"

namespace qh::devhost {

// A listening socket on 127.0.0.1 only; port 0 picks a free one.
struct Listener {
  int fd = -1;
  std::uint16_t port = 0;
};
std::expected<Listener, std::string> listen_on_loopback(std::uint16_t port);

// Accepts connections until `stop_fd` becomes readable, one thread per connection (at most
// kMaxConnections at once; more are closed at once). Each connection carries one request and
// is closed after the answer. Then waits a short grace time for the open connections: true
// when none is left (and `host` may be released), false when some still use it.
bool serve(const Listener& listener, int stop_fd, Host& host);

inline constexpr int kMaxConnections = 64;

}  // namespace qh::devhost
