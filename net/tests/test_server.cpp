#include "net/tests/test_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace qh::testing {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::string Received::header(std::string_view name) const {
  const std::string wanted = lower(name) + ":";
  std::size_t pos = head.find("\r\n");
  while (pos != std::string::npos && pos + 2 < head.size()) {
    const std::size_t start = pos + 2;
    const std::size_t end = head.find("\r\n", start);
    const std::string_view line = std::string_view(head).substr(start, end - start);
    if (lower(line.substr(0, wanted.size())) == wanted) {
      std::string_view value = line.substr(wanted.size());
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      return std::string(value);
    }
    pos = end;
  }
  return {};
}

bool Received::has_header(std::string_view name) const {
  const std::string wanted = "\r\n" + lower(name) + ":";
  return lower(head).find(wanted) != std::string::npos;
}

bool Peer::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

void Peer::wait_for_close(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char scratch[512];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd_, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0))) <= 0) continue;
    if (::recv(fd_, scratch, sizeof scratch, 0) <= 0) return;
  }
}

TestServer::TestServer(Handler handler) : handler_(std::move(handler)) {
  accepting_ = std::thread([this] {
    int count = 0;
    acceptor_.accept_until_stopped([&](int fd) {
      std::lock_guard lock(mutex_);
      open_fds_.push_back(fd);
      connections_.emplace_back([this, fd, connection = ++count] { serve(fd, connection); });
    });
  });
}

TestServer::~TestServer() {
  acceptor_.stop();
  accepting_.join();
  {
    std::lock_guard lock(mutex_);
    // Unblocks handlers that wait on their connection.
    for (const int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  for (std::thread& t : connections_) t.join();
}

std::string TestServer::url(std::string_view target) const {
  return acceptor_.url("http", target);
}

std::vector<Received> TestServer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

void TestServer::serve(int fd, int connection) {
  std::string buffer;
  // Reads more until `buffer` holds at least `wanted` bytes, or finds `marker` in it.
  auto fill = [&](auto&& done) {
    char chunk[4096];
    while (!done()) {
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
  };
  Peer peer(fd);
  while (!peer.closing()) {
    if (!fill([&] { return buffer.find("\r\n\r\n") != std::string::npos; })) break;
    const std::size_t head_end = buffer.find("\r\n\r\n");
    Received request;
    request.connection = connection;
    request.head = buffer.substr(0, head_end + 2);
    buffer.erase(0, head_end + 4);
    request.method = request.head.substr(0, request.head.find(' '));
    request.target = std::string(request_target(request.head));
    const std::size_t length = std::strtoull(request.header("Content-Length").c_str(), nullptr, 10);
    if (!fill([&] { return buffer.size() >= length; })) break;
    request.body = buffer.substr(0, length);
    buffer.erase(0, length);
    {
      std::lock_guard lock(mutex_);
      received_.push_back(request);
    }
    handler_(request, peer);
  }
  std::lock_guard lock(mutex_);
  std::erase(open_fds_, fd);
  ::close(fd);
}

std::string reply(int status, std::string_view body, std::string_view extra_headers) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " Whatever\r\n";
  out += extra_headers;
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  out += body;
  return out;
}

}  // namespace qh::testing
