#pragma once

#include <poll.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/src/callback_request.h"
#include "platform/src/unique_fd.h"

// The sign-in's listener on the loopback address: it answers the browser's requests with the
// waiting page its owner gives until the account service's redirect brings the callback.
namespace qh::net {

// A browser sends its request as soon as it has connected; a connection that stays silent this
// long (a speculative one, or junk) gets the waiting page.
inline constexpr std::chrono::milliseconds kDefaultReadLimit{3'000};
// The connections held at once while they have not sent their request. When one more comes,
// the oldest of them gets the waiting page, so that a flood of silent connections cannot keep
// the browser's out.
inline constexpr std::size_t kMaxHeldConnections = 256;

// An accepted connection, closed when it is destroyed.
using Connection = platform::UniqueFd;

// Writes the HTML page `html` as the response to the connection (a write error is ignored) and
// closes it at once.
void send_page(Connection connection, std::string_view html);

struct Callback {
  Connection connection;  // still open: the caller answers it with send_page
  CallbackValues values;
};

// Ends a listener's wait from any thread, and tells when that listener has closed. It outlives
// the listener, so another thread may hold it without caring when the listener goes.
class WaitCanceller {
 public:
  WaitCanceller();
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

  platform::UniqueFd event_fd_;
  std::mutex mutex_;
  std::condition_variable closed_changed_;
  bool closed_ = false;
};

class LoopbackListener {
 public:
  enum class WaitEnd { TimedOut, Cancelled };

  // Listens on 127.0.0.1 and `port` (0: a free port that the system picks, for tests); every
  // request but the callback gets the HTML page `waiting_page`. The error is the system's
  // text, e.g. "Address already in use".
  static std::expected<LoopbackListener, std::string> bind(
      std::uint16_t port, std::string waiting_page,
      std::chrono::milliseconds read_limit = kDefaultReadLimit);

  LoopbackListener(LoopbackListener&& other) noexcept;
  LoopbackListener& operator=(LoopbackListener&&) = delete;
  ~LoopbackListener();

  std::uint16_t port() const { return port_; }
  std::shared_ptr<WaitCanceller> canceller() const { return canceller_; }

  // Accepts connections and reads each one's request as it arrives, until one brings a request
  // for the callback path: every other request (any bytes at all, or none within the read
  // limit) gets the waiting page. Silent connections wait beside each other, so they cannot
  // delay the others. Ends without a callback when `deadline` passes or the canceller is used;
  // connections still silent then stay held for the next wait.
  std::expected<Callback, WaitEnd> wait_for_callback(
      std::chrono::steady_clock::time_point deadline);

  // Frees the port; connections held or still in the backlog are dropped. Also done on
  // destruction.
  void close();

 private:
  struct Held {
    Connection connection;
    std::chrono::steady_clock::time_point read_by;
  };

  LoopbackListener(platform::UniqueFd fd, std::uint16_t port, std::string waiting_page,
                   std::chrono::milliseconds read_limit);

  // Takes every connection waiting in the backlog.
  void accept_waiting();
  // Answers the held connections whose read limit has passed.
  void answer_overdue();
  // Reads the request of each held connection that `ready` marks; the first callback, if any.
  std::optional<Callback> read_ready(std::span<const pollfd> ready);

  platform::UniqueFd fd_;
  std::uint16_t port_;
  std::string waiting_page_;
  std::chrono::milliseconds read_limit_;
  std::shared_ptr<WaitCanceller> canceller_;
  std::vector<Held> held_;  // in the order of acceptance
};

}  // namespace qh::net
