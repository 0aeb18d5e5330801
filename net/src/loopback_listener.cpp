#include "net/src/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "net/src/callback_page.h"

namespace qh::net {
namespace {

using Clock = std::chrono::steady_clock;

std::string system_error_text(int error) {
  char buffer[256];
  return strerror_r(error, buffer, sizeof buffer);
}

enum class Ready { Readable, Cancelled, TimedOut };

// Waits until `fd` has something to read (or has failed: the read then shows it), the
// cancel event has fired, or `deadline` has passed.
Ready wait_readable(int fd, int cancel_fd, Clock::time_point deadline) {
  while (true) {
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return Ready::TimedOut;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    pollfd fds[2] = {{fd, POLLIN, 0}, {cancel_fd, POLLIN, 0}};
    const int timeout = static_cast<int>(std::min<std::int64_t>(left, 60'000));
    if (::poll(fds, 2, timeout) <= 0) continue;
    if (fds[1].revents != 0) return Ready::Cancelled;
    if (fds[0].revents != 0) return Ready::Readable;
  }
}

}  // namespace

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Connection::~Connection() {
  if (fd_ >= 0) ::close(fd_);
}

void send_page(Connection connection, std::string_view title, std::string_view text) {
  const std::string response = callback_page(title, text);
  std::string_view rest = response;
  while (!rest.empty()) {
    // MSG_NOSIGNAL: a browser that has already gone must not end the program with SIGPIPE.
    const ssize_t sent = ::send(connection.fd(), rest.data(), rest.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(sent));
  }
}

WaitCanceller::WaitCanceller() : event_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WaitCanceller::~WaitCanceller() {
  if (event_fd_ >= 0) ::close(event_fd_);
}

void WaitCanceller::cancel() {
  // The counter is never read back, so the event stays set for every later wait.
  const std::uint64_t one = 1;
  (void)!::write(event_fd_, &one, sizeof one);
}

bool WaitCanceller::wait_closed(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  return closed_changed_.wait_until(lock, deadline, [this] { return closed_; });
}

void WaitCanceller::mark_closed() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  closed_changed_.notify_all();
}

std::expected<LoopbackListener, std::string> LoopbackListener::bind(
    std::uint16_t port, std::chrono::milliseconds read_limit) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return std::unexpected(system_error_text(errno));
  // Without it the port stays unusable for a minute after a sign-in that answered a page,
  // because the connections it closed linger in TIME_WAIT. A port that another socket
  // listens on still cannot be bound.
  const int on = 1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  socklen_t length = sizeof address;
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 128) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const int error = errno;
    ::close(fd);
    return std::unexpected(system_error_text(error));
  }
  LoopbackListener listener(fd, ntohs(address.sin_port), read_limit);
  if (listener.canceller_->event_fd_ < 0) return std::unexpected(system_error_text(errno));
  return listener;
}

LoopbackListener::LoopbackListener(int fd, std::uint16_t port, std::chrono::milliseconds read_limit)
    : fd_(fd),
      port_(port),
      read_limit_(read_limit),
      canceller_(std::make_shared<WaitCanceller>()) {}

LoopbackListener::LoopbackListener(LoopbackListener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      port_(other.port_),
      read_limit_(other.read_limit_),
      canceller_(std::move(other.canceller_)) {}

LoopbackListener::~LoopbackListener() {
  close();
}

void LoopbackListener::close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  canceller_->mark_closed();
}

std::expected<Callback, LoopbackListener::WaitEnd> LoopbackListener::wait_for_callback(
    std::chrono::steady_clock::time_point deadline) {
  const int cancel_fd = canceller_->event_fd_;
  while (true) {
    switch (wait_readable(fd_, cancel_fd, deadline)) {
      case Ready::Cancelled:
        return std::unexpected(WaitEnd::Cancelled);
      case Ready::TimedOut:
        return std::unexpected(WaitEnd::TimedOut);
      case Ready::Readable:
        break;
    }
    const int accepted = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (accepted < 0) continue;
    Connection connection(accepted);

    // One read is the whole request, whatever did not arrive with it.
    std::array<char, 4096> buffer{};
    ssize_t received = 0;
    const Clock::time_point read_deadline = std::min(deadline, Clock::now() + read_limit_);
    switch (wait_readable(accepted, cancel_fd, read_deadline)) {
      case Ready::Cancelled:
        return std::unexpected(WaitEnd::Cancelled);
      case Ready::TimedOut:
        break;
      case Ready::Readable:
        do {
          received = ::recv(accepted, buffer.data(), buffer.size(), 0);
        } while (received < 0 && errno == EINTR);
        received = std::max<ssize_t>(received, 0);
        break;
    }
    auto values =
        read_callback_request(std::string_view(buffer.data(), static_cast<std::size_t>(received)));
    if (values) return Callback{std::move(connection), std::move(*values)};
    send_page(std::move(connection), kPageTitle, kWaitingText);
  }
}

}  // namespace qh::net
