#include "net/src/loopback_listener.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>

#include "net/src/html_response.h"
#include "platform/src/loopback.h"
#include "platform/src/os_error.h"
#include "platform/src/poll.h"
#include "platform/src/socket_io.h"

namespace qh::net {
namespace {

using Clock = std::chrono::steady_clock;

enum class Read { Request, NotYet };

// The one read that is a connection's whole request, whatever did not arrive with it. A
// failed read is an empty request.
Read read_request(const Connection& connection, std::array<char, 4096>& buffer,
                  std::size_t& length) {
  buffer.fill('\0');
  const ssize_t received = ::recv(connection.get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
  if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    return Read::NotYet;
  }
  length = static_cast<std::size_t>(std::max<ssize_t>(received, 0));
  return Read::Request;
}

}  // namespace

void send_page(Connection connection, std::string_view html) {
  // A browser that has already gone is no concern of the sign-in.
  (void)platform::send_all(connection.get(), html_response(html));
}

WaitCanceller::WaitCanceller() : event_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void WaitCanceller::cancel() {
  // The counter is never read back, so the event stays set for every later wait.
  const std::uint64_t one = 1;
  (void)!::write(event_fd_.get(), &one, sizeof one);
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
    std::uint16_t port, std::string waiting_page, std::chrono::milliseconds read_limit) {
  auto socket = platform::listen_on_loopback(port);
  if (!socket) return std::unexpected(platform::os_message(socket.error()));
  LoopbackListener listener(std::move(socket->fd), socket->port, std::move(waiting_page),
                            read_limit);
  if (!listener.canceller_->event_fd_) return std::unexpected(platform::os_message(errno));
  return listener;
}

LoopbackListener::LoopbackListener(platform::UniqueFd fd, std::uint16_t port,
                                   std::string waiting_page, std::chrono::milliseconds read_limit)
    : fd_(std::move(fd)),
      port_(port),
      waiting_page_(std::move(waiting_page)),
      read_limit_(read_limit),
      canceller_(std::make_shared<WaitCanceller>()) {}

LoopbackListener::LoopbackListener(LoopbackListener&& other) noexcept
    : fd_(std::move(other.fd_)),
      port_(other.port_),
      waiting_page_(std::move(other.waiting_page_)),
      read_limit_(other.read_limit_),
      canceller_(std::move(other.canceller_)),
      held_(std::move(other.held_)) {}

LoopbackListener::~LoopbackListener() {
  close();
}

void LoopbackListener::close() {
  if (!fd_) return;
  held_.clear();
  fd_.reset();
  canceller_->mark_closed();
}

void LoopbackListener::accept_waiting() {
  while (true) {
    auto accepted = platform::accept_connection(fd_.get());
    if (!accepted) {
      // A connection that failed before it was taken is dropped. Out of descriptors, the
      // oldest silent connection makes room; the one refused stays in the backlog.
      const int error = accepted.error();
      if ((error == EMFILE || error == ENFILE) && !held_.empty()) {
        send_page(std::move(held_.front().connection), waiting_page_);
        held_.erase(held_.begin());
      }
      if (error == ECONNABORTED) continue;
      return;
    }
    if (held_.size() >= kMaxHeldConnections) {
      send_page(std::move(held_.front().connection), waiting_page_);
      held_.erase(held_.begin());
    }
    held_.push_back(Held{std::move(*accepted), Clock::now() + read_limit_});
  }
}

void LoopbackListener::answer_overdue() {
  const Clock::time_point now = Clock::now();
  // Accepted in order with the same limit, the overdue ones are the oldest.
  const auto overdue = std::find_if(held_.begin(), held_.end(),
                                    [now](const Held& held) { return held.read_by > now; });
  for (auto it = held_.begin(); it != overdue; ++it) {
    send_page(std::move(it->connection), waiting_page_);
  }
  held_.erase(held_.begin(), overdue);
}

std::optional<Callback> LoopbackListener::read_ready(std::span<const pollfd> ready) {
  std::optional<Callback> callback;
  std::vector<Held> still_silent;
  std::array<char, 4096> buffer{};
  for (std::size_t i = 0; i < held_.size(); ++i) {
    std::size_t length = 0;
    if (callback || ready[i].revents == 0 ||
        read_request(held_[i].connection, buffer, length) == Read::NotYet) {
      still_silent.push_back(std::move(held_[i]));
      continue;
    }
    auto values = read_callback_request(std::string_view(buffer.data(), length));
    if (values) {
      callback = Callback{std::move(held_[i].connection), std::move(*values)};
    } else {
      send_page(std::move(held_[i].connection), waiting_page_);
    }
  }
  held_ = std::move(still_silent);
  return callback;
}

std::expected<Callback, LoopbackListener::WaitEnd> LoopbackListener::wait_for_callback(
    std::chrono::steady_clock::time_point deadline) {
  std::vector<pollfd> fds;
  while (true) {
    answer_overdue();
    if (Clock::now() >= deadline) return std::unexpected(WaitEnd::TimedOut);

    fds.assign({{canceller_->event_fd_.get(), POLLIN, 0}, {fd_.get(), POLLIN, 0}});
    for (const Held& held : held_) fds.push_back({held.connection.get(), POLLIN, 0});
    const Clock::time_point wake =
        held_.empty() ? deadline : std::min(deadline, held_.front().read_by);
    if (platform::poll_until(fds, wake) <= 0) continue;

    if (fds[0].revents != 0) return std::unexpected(WaitEnd::Cancelled);
    if (auto callback = read_ready(std::span(fds).subspan(2))) return std::move(*callback);
    if (fds[1].revents != 0) accept_waiting();
  }
}

}  // namespace qh::net
