#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net/tests/loopback_acceptor.h"

namespace qh::testing {

// One request as the server read it.
struct Received {
  std::string method;
  std::string target;
  std::string head;  // the request line and headers, as sent
  std::string body;
  int connection = 0;  // which accepted connection carried it, counting from 1

  // The value of the first header with this name (case-insensitive), or empty.
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
};

// The server's side of one connection, handed to the handler.
class Peer {
 public:
  explicit Peer(int fd) : fd_(fd) {}
  // Writes everything, or stops quietly when the client has gone.
  bool write(std::string_view bytes);
  // Blocks until the client closes its side (or `limit` passes): a server that never answers.
  void wait_for_close(std::chrono::milliseconds limit);
  // Ends the connection after this request.
  void close_after() { close_after_ = true; }
  bool closing() const { return close_after_; }

 private:
  int fd_;
  bool close_after_ = false;
};

// A small HTTP/1.1 server on 127.0.0.1 with an ephemeral port. It keeps connections open for
// further requests (so a client that reused one would show), reads each request's head and a
// Content-Length body, and lets the handler write the reply.
class TestServer {
 public:
  using Handler = std::function<void(const Received&, Peer&)>;

  explicit TestServer(Handler handler);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  std::uint16_t port() const { return acceptor_.port(); }
  std::string url(std::string_view target) const;
  std::vector<Received> received() const;

 private:
  void serve(int fd, int connection);

  Handler handler_;
  LoopbackAcceptor acceptor_{"test server", 64};
  std::thread accepting_;
  mutable std::mutex mutex_;
  std::vector<Received> received_;
  std::vector<std::thread> connections_;
  std::vector<int> open_fds_;
};

// A complete reply with a Content-Length body.
std::string reply(int status, std::string_view body = {}, std::string_view extra_headers = {});

}  // namespace qh::testing
