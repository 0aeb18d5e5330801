#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "net/src/callback_request.h"

// The sign-in's listener on the loopback address: it answers the browser's requests with small
// pages until the account service's redirect brings the callback.
namespace qh::net {

inline constexpr std::uint16_t kLoopbackPort = 43117;
// A browser sends its request as soon as it has connected; a connection that stays silent this
// long (a speculative one, or junk) gets the waiting page so that the next one is served.
inline constexpr std::chrono::milliseconds kDefaultReadLimit{3'000};

// An accepted connection, closed when it is destroyed.
class Connection {
 public:
  explicit Connection(int fd) : fd_(fd) {}
  Connection(Connection&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Connection& operator=(Connection&& other) noexcept;
  ~Connection();

  int fd() const { return fd_; }

 private:
  int fd_;
};

// Writes callback_page(title, text) to the connection (a write error is ignored) and closes it
// at once.
void send_page(Connection connection, std::string_view title, std::string_view text);

struct Callback {
  Connection connection;  // still open: the caller answers it with send_page
  CallbackValues values;
};

// Ends a listener's wait from any thread, and tells when that listener has closed. It outlives
// the listener, so another thread may hold it without caring when the listener goes.
class WaitCanceller {
 public:
  WaitCanceller();
  ~WaitCanceller();
  WaitCanceller(const WaitCanceller&) = delete;
  WaitCanceller& operator=(const WaitCanceller&) = delete;

  // Ends the current wait at once, and every later one of the same listener.
  void cancel();
  // Blocks until the listener has closed (its port is free again), or until `deadline`.
  // True when it has closed.
  bool wait_closed(std::chrono::steady_clock::time_point deadline);

 private:
  friend class LoopbackListener;
  void mark_closed();

  int event_fd_;
  std::mutex mutex_;
  std::condition_variable closed_changed_;
  bool closed_ = false;
};

class LoopbackListener {
 public:
  enum class WaitEnd { TimedOut, Cancelled };

  // Listens on 127.0.0.1 and `port` (0: a free port that the system picks, for tests). The
  // error is the system's text, e.g. "Address already in use".
  static std::expected<LoopbackListener, std::string> bind(
      std::uint16_t port, std::chrono::milliseconds read_limit = kDefaultReadLimit);

  LoopbackListener(LoopbackListener&& other) noexcept;
  LoopbackListener& operator=(LoopbackListener&&) = delete;
  ~LoopbackListener();

  std::uint16_t port() const { return port_; }
  std::shared_ptr<WaitCanceller> canceller() const { return canceller_; }

  // Answers each connection in turn, until one brings a request for the callback path: every
  // other request (any bytes at all, or none within the read limit) gets the waiting page.
  // Ends without a callback when `deadline` passes or the canceller is used.
  std::expected<Callback, WaitEnd> wait_for_callback(
      std::chrono::steady_clock::time_point deadline);

  // Frees the port; connections still in the backlog are dropped. Also done on destruction.
  void close();

 private:
  LoopbackListener(int fd, std::uint16_t port, std::chrono::milliseconds read_limit);

  int fd_;
  std::uint16_t port_;
  std::chrono::milliseconds read_limit_;
  std::shared_ptr<WaitCanceller> canceller_;
};

}  // namespace qh::net
