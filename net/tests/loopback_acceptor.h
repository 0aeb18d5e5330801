#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qh::testing {

// What the test servers share: a socket listening on 127.0.0.1 at a port the system picks, and
// the loop that accepts its connections until another thread stops it.
class LoopbackAcceptor {
 public:
  // Throws std::runtime_error naming `server` when the socket cannot listen.
  LoopbackAcceptor(std::string_view server, int backlog);
  ~LoopbackAcceptor();
  LoopbackAcceptor(const LoopbackAcceptor&) = delete;
  LoopbackAcceptor& operator=(const LoopbackAcceptor&) = delete;

  std::uint16_t port() const { return port_; }
  // "<scheme>://127.0.0.1:<port><target>".
  std::string url(std::string_view scheme, std::string_view target) const;

  // Hands every accepted connection (close-on-exec; the callee owns it) to `on_connection`
  // until stop() is called.
  void accept_until_stopped(const std::function<void(int fd)>& on_connection);
  // Ends accept_until_stopped(), from any thread.
  void stop();

 private:
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  std::uint16_t port_ = 0;
};

// The target of the request line that starts `head` ("GET /a?b HTTP/1.1" gives "/a?b"); empty
// when the line has no second blank.
std::string_view request_target(std::string_view head);

}  // namespace qh::testing
