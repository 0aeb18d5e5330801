#include "devhost/server.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/src/json/writer.h"
#include "core/src/sys/wipe.h"
#include "platform/src/os_error.h"
#include "platform/src/poll.h"
#include "platform/src/socket_io.h"

namespace qh::devhost {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::UniqueFd;

constexpr int kIoTimeoutSeconds = 10;
// A client sends its head at once; one that has not within this time is idle or hostile, and
// its connection is closed so that it holds nothing the others need.
constexpr auto kHeadLimit = 5s;
// A body that stops flowing this long ends its request.
constexpr auto kBodyIdleLimit = 5s;
// A request must arrive whole within this time, however slowly its bytes trickle in.
constexpr auto kRequestDeadline = 30s;
// After a refusal the rest of what the client sends is read and dropped for this long, so that
// its unread bytes do not reset the connection before the client has read the refusal. Nothing
// of it is kept.
constexpr auto kDrainLimit = 5s;

// Holds a request's bytes, the body's passwords and entries among them, until it is wiped.
struct Chunk {
  char bytes[8192];
  ~Chunk() { sys::wipe(bytes, sizeof bytes); }
};

const char* reason_phrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 411:
      return "Length Required";
    case 413:
      return "Content Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Error";
  }
}

void send_response(int fd, const HttpResponse& response, bool head_only) {
  std::string out =
      "HTTP/1.1 " + std::to_string(response.status) + " " + reason_phrase(response.status) + "\r\n";
  if (!response.content_type.empty()) out += "Content-Type: " + response.content_type + "\r\n";
  out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  out += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n";
  if (!head_only) out += response.body;
  (void)platform::send_all(fd, out);
}

HttpResponse refusal(int status, std::string_view reason) {
  return HttpResponse{status, "text/plain; charset=utf-8", std::string(reason) + "\n"};
}

// The answers of the head's checks read as the command answers do: a JSON string.
HttpResponse head_refusal(const HttpRefusal& refused) {
  HttpResponse response{refused.status, "application/json", {}};
  json::write_string(response.body, refused.reason);
  return response;
}

// A connection whose head has not come whole.
struct Arriving {
  UniqueFd fd;
  std::string bytes;
  Clock::time_point accepted;
};

// A refused connection whose client may still be sending.
struct Draining {
  UniqueFd fd;
  Clock::time_point until;
};

// An admitted request whose body is read on its own thread.
struct Admitted {
  UniqueFd fd;
  HttpRequest request;
  std::size_t body_length = 0;
  Clock::time_point deadline;
};

// Reads the rest of the body and answers the request; closes the connection.
void answer(Admitted admitted, Host& host) {
  const int fd = admitted.fd.get();
  timeval timeout{kIoTimeoutSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  HttpRequest& request = admitted.request;
  request.body.reserve(admitted.body_length);
  Chunk received;
  while (request.body.size() < admitted.body_length) {
    const Clock::time_point wait = std::min(admitted.deadline, Clock::now() + kBodyIdleLimit);
    const std::size_t wanted =
        std::min(sizeof received.bytes, admitted.body_length - request.body.size());
    auto got = platform::receive_until(fd, std::span(received.bytes, wanted), wait);
    if (!got || *got == 0) {
      send_response(fd, refusal(got ? 400 : 408, "incomplete body"), false);
      ::shutdown(fd, SHUT_WR);
      return;
    }
    request.body.append(received.bytes, *got);
  }
  send_response(fd, respond(request, host), request.method == "HEAD");
  ::shutdown(fd, SHUT_WR);
}

// The requests being answered, shared with their threads, which may still be unwinding when
// serve() returns.
struct Answering {
  std::mutex mutex;
  std::condition_variable finished;
  int active = 0;
};

class Reception {
 public:
  Reception(const Listener& listener, Host& host)
      : listener_(listener), host_(host), answering_(std::make_shared<Answering>()) {}

  // Until `stop_fd` is readable.
  void run(int stop_fd);
  // After run(): true when every answering thread has finished within the grace time.
  bool drain_answering();

 private:
  void close_overdue();
  void accept_waiting();
  // Reads what arrived; false when the connection is done with (answered, refused or gone).
  bool read_arrived(Arriving& arriving);
  void take_head(Arriving& arriving, std::size_t head_end);
  void refuse(UniqueFd fd, const HttpResponse& response);
  // On a thread of its own, or refused when every one is taken.
  void start_answer(Admitted admitted);
  Clock::time_point next_wake() const;

  const Listener& listener_;
  Host& host_;
  std::shared_ptr<Answering> answering_;
  std::vector<Arriving> arriving_;  // in the order of acceptance
  std::vector<Draining> draining_;
  Chunk chunk_;
};

void Reception::run(int stop_fd) {
  std::vector<pollfd> fds;
  while (true) {
    close_overdue();
    fds.assign({{stop_fd, POLLIN, 0}, {listener_.fd.get(), POLLIN, 0}});
    for (const Arriving& arriving : arriving_) fds.push_back({arriving.fd.get(), POLLIN, 0});
    for (const Draining& draining : draining_) fds.push_back({draining.fd.get(), POLLIN, 0});
    if (platform::poll_until(fds, next_wake()) <= 0) continue;
    if (fds[0].revents != 0) return;

    std::size_t next = 2;
    std::vector<Arriving> still_arriving;
    // Moved out first: reading may add to draining_.
    std::vector<Arriving> arriving = std::move(arriving_);
    std::vector<Draining> draining = std::move(draining_);
    arriving_.clear();
    draining_.clear();
    for (Arriving& entry : arriving) {
      if (fds[next++].revents == 0 || read_arrived(entry))
        still_arriving.push_back(std::move(entry));
    }
    for (Draining& entry : draining) {
      if (fds[next++].revents != 0) {
        const ssize_t got = ::recv(entry.fd.get(), chunk_.bytes, sizeof chunk_.bytes, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) continue;
      }
      draining_.push_back(std::move(entry));
    }
    arriving_ = std::move(still_arriving);
    if (fds[1].revents != 0) accept_waiting();
  }
}

Clock::time_point Reception::next_wake() const {
  Clock::time_point wake = Clock::time_point::max();
  if (!arriving_.empty()) wake = arriving_.front().accepted + kHeadLimit;
  for (const Draining& draining : draining_) wake = std::min(wake, draining.until);
  return wake;
}

void Reception::close_overdue() {
  const Clock::time_point now = Clock::now();
  const auto overdue = std::find_if(arriving_.begin(), arriving_.end(), [now](const Arriving& a) {
    return a.accepted + kHeadLimit > now;
  });
  std::vector<Arriving> late(std::make_move_iterator(arriving_.begin()),
                             std::make_move_iterator(overdue));
  arriving_.erase(arriving_.begin(), overdue);
  // A connection that never said a word is closed without an answer.
  for (Arriving& arriving : late) {
    if (!arriving.bytes.empty()) refuse(std::move(arriving.fd), refusal(408, "incomplete request"));
  }
  std::erase_if(draining_, [now](const Draining& d) { return d.until <= now; });
}

void Reception::accept_waiting() {
  while (true) {
    auto accepted = platform::accept_connection(listener_.fd.get());
    if (!accepted) {
      if (accepted.error() == ECONNABORTED) continue;
      // Out of descriptors, the oldest arriving connection makes room.
      if ((accepted.error() == EMFILE || accepted.error() == ENFILE) && !arriving_.empty()) {
        arriving_.erase(arriving_.begin());
      }
      return;
    }
    if (arriving_.size() >= kMaxArrivingConnections) arriving_.erase(arriving_.begin());
    arriving_.push_back(Arriving{std::move(*accepted), {}, Clock::now()});
  }
}

bool Reception::read_arrived(Arriving& arriving) {
  const ssize_t got = ::recv(arriving.fd.get(), chunk_.bytes, sizeof chunk_.bytes, MSG_DONTWAIT);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
  if (got <= 0) {
    // Closed (or failed) before its head was whole; nothing to answer when nothing came.
    if (got == 0 && !arriving.bytes.empty()) {
      refuse(std::move(arriving.fd), refusal(400, "incomplete request"));
    }
    return false;
  }
  const std::size_t searched_from = arriving.bytes.size() >= 3 ? arriving.bytes.size() - 3 : 0;
  arriving.bytes.append(chunk_.bytes, static_cast<std::size_t>(got));
  const std::size_t head_end = arriving.bytes.find("\r\n\r\n", searched_from);
  if (head_end == std::string::npos) {
    if (arriving.bytes.size() <= kMaxHeaderBytes) return true;
    refuse(std::move(arriving.fd), refusal(431, "request head too large"));
    return false;
  }
  take_head(arriving, head_end);
  return false;
}

void Reception::take_head(Arriving& arriving, std::size_t head_end) {
  if (head_end > kMaxHeaderBytes) {
    return refuse(std::move(arriving.fd), refusal(431, "request head too large"));
  }
  Admitted admitted{std::move(arriving.fd), {}, 0, arriving.accepted + kRequestDeadline};
  const std::string_view bytes = arriving.bytes;
  auto length = parse_request_head(bytes.substr(0, head_end), admitted.request);
  if (!length) {
    return refuse(std::move(admitted.fd), refusal(length.error().status, length.error().reason));
  }
  if (auto refused = refuse_on_head(admitted.request, *length, host_.own_origin, host_.token)) {
    return refuse(std::move(admitted.fd), head_refusal(*refused));
  }
  admitted.request.body = std::string(bytes.substr(head_end + 4));
  if (admitted.request.body.size() > *length) {
    return refuse(std::move(admitted.fd), refusal(400, "more bytes than the content length"));
  }
  admitted.body_length = *length;
  start_answer(std::move(admitted));
}

void Reception::refuse(UniqueFd fd, const HttpResponse& response) {
  send_response(fd.get(), response, false);
  ::shutdown(fd.get(), SHUT_WR);
  draining_.push_back(Draining{std::move(fd), Clock::now() + kDrainLimit});
}

void Reception::start_answer(Admitted admitted) {
  {
    std::lock_guard lock(answering_->mutex);
    if (answering_->active >= kMaxConnections) {
      return refuse(std::move(admitted.fd), refusal(503, "too many requests at once"));
    }
    ++answering_->active;
  }
  std::thread([admitted = std::move(admitted), &host = host_, answering = answering_]() mutable {
    answer(std::move(admitted), host);
    std::lock_guard lock(answering->mutex);
    --answering->active;
    answering->finished.notify_all();
  }).detach();
}

bool Reception::drain_answering() {
  arriving_.clear();
  draining_.clear();
  std::unique_lock lock(answering_->mutex);
  return answering_->finished.wait_for(lock, std::chrono::seconds(2),
                                       [&] { return answering_->active == 0; });
}

}  // namespace

std::expected<Listener, std::string> listen_on_loopback(std::uint16_t port) {
  auto listener = platform::listen_on_loopback(port);
  if (!listener) {
    return std::unexpected(std::string("bind 127.0.0.1:") + std::to_string(port) + ": " +
                           platform::os_message(listener.error()));
  }
  return std::move(*listener);
}

bool serve(const Listener& listener, int stop_fd, Host& host) {
  Reception reception(listener, host);
  reception.run(stop_fd);
  return reception.drain_answering();
}

}  // namespace qh::devhost
