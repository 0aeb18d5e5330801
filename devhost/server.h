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

// Accepts connections until `stop_fd` becomes readable. One thread holds every connection until
// it begins to send, so that silent ones cost no thread and delay nobody; one that has not sent
// its whole head within a few seconds is closed. A connection that sends is read and answered on
// a thread of its own (at most kMaxConnections at once; more are answered 503). Every Origin
// header and, for a request with a body, the token are checked on the head alone: a refused
// request's body is never read. Each connection carries one request and is closed after the
// answer. Then waits a short grace time for the requests still being answered: true when none
// is left (and `host` may be released), false when some still use it.
bool serve(const Listener& listener, int stop_fd, Host& host);

inline constexpr int kMaxConnections = 64;
// Connections that have not sent a byte yet, held at once; one more closes the oldest.
inline constexpr std::size_t kMaxWaitingConnections = 256;

}  // namespace qh::devhost
