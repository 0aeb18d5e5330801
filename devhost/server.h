#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "devhost/routes.h"
#include "platform/src/loopback.h"

namespace qh::devhost {

// A listening socket on 127.0.0.1 only; port 0 picks a free one.
using Listener = platform::LoopbackSocket;
std::expected<Listener, std::string> listen_on_loopback(std::uint16_t port);

// Accepts connections until `stop_fd` becomes readable. One thread waits for the heads of all
// arriving connections at once, so that silent or slow ones delay nobody; a connection whose
// head has not come whole within a few seconds is closed. Every Origin header and, for a
// request with a body, the token are checked on the head alone: a refused request's body is
// never read. An admitted request is read and answered on a thread of its own (at most
// kMaxConnections at once; more are answered 503). Each connection carries one request and is
// closed after the answer. Then waits a short grace time for the requests still being answered:
// true when none is left (and `host` may be released), false when some still use it.
bool serve(const Listener& listener, int stop_fd, Host& host);

inline constexpr int kMaxConnections = 64;
// Connections whose head has not come whole, held at once; one more closes the oldest.
inline constexpr std::size_t kMaxArrivingConnections = 256;

}  // namespace qh::devhost
