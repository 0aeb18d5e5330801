#include "devhost/server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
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
constexpr std::size_t kDrainChunk = 1 << 20;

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
  if (!response.content_policy.empty()) {
    out += "Content-Security-Policy: " + response.content_policy + "\r\n";
  }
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

// Connections whose answering thread refused them, handed back to the reception thread to be
// drained there. Shared with the threads, which may outlive serve().
class Handback {
 public:
  Handback() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
      wake_read_.reset(ends[0]);
      wake_write_.reset(ends[1]);
    }
  }
  int wake_fd() const { return wake_read_.get(); }
  void give(UniqueFd fd) {
    {
      std::lock_guard lock(mutex_);
      given_.push_back(std::move(fd));
    }
    // A full pipe already wakes the reception.
    (void)!::write(wake_write_.get(), "x", 1);
  }
  std::vector<UniqueFd> take() {
    char drained[64];
    while (::read(wake_read_.get(), drained, sizeof drained) > 0) {
    }
    std::lock_guard lock(mutex_);
    return std::exchange(given_, {});
  }

 private:
  UniqueFd wake_read_;
  UniqueFd wake_write_;
  std::mutex mutex_;
  std::vector<UniqueFd> given_;
};

// Reads one request into `request`: nothing once it is there whole, else the refusal to answer
// with. The refusal has status 0 when the connection closed or went quiet before its first byte
// and nothing is to be answered. The head must be whole by `head_by`; every Origin and the
// token are checked on it before the body is read.
std::optional<HttpResponse> read_request(int fd, Clock::time_point accepted, const Host& host,
                                         HttpRequest& request) {
  const Clock::time_point head_by = accepted + kHeadLimit;
  const Clock::time_point deadline = accepted + kRequestDeadline;
  std::string buffer;
  std::size_t head_end = std::string::npos;
  Chunk received;
  while (head_end == std::string::npos) {
    auto got = platform::receive_until(fd, received.bytes, head_by);
    if (!got || *got == 0) {
      if (buffer.empty()) return HttpResponse{0, {}, {}};
      return refusal(got ? 400 : 408, "incomplete request");
    }
    const std::size_t searched_from = buffer.size() >= 3 ? buffer.size() - 3 : 0;
    buffer.append(received.bytes, *got);
    head_end = buffer.find("\r\n\r\n", searched_from);
    if (head_end == std::string::npos && buffer.size() > kMaxHeaderBytes) {
      return refusal(431, "request head too large");
    }
  }
  if (head_end > kMaxHeaderBytes) return refusal(431, "request head too large");
  auto length = parse_request_head(std::string_view(buffer).substr(0, head_end), request);
  if (!length) return refusal(length.error().status, length.error().reason);
  if (auto refused = refuse_on_head(request, *length, host.own_origin, host.token)) {
    return head_refusal(*refused);
  }
  request.body = buffer.substr(head_end + 4);
  if (request.body.size() > *length) return refusal(400, "more bytes than the content length");
  request.body.reserve(*length);
  while (request.body.size() < *length) {
    const Clock::time_point wait = std::min(deadline, Clock::now() + kBodyIdleLimit);
    const std::size_t wanted = std::min(sizeof received.bytes, *length - request.body.size());
    auto got = platform::receive_until(fd, std::span(received.bytes, wanted), wait);
    if (!got || *got == 0) return refusal(got ? 400 : 408, "incomplete body");
    request.body.append(received.bytes, *got);
  }
  return std::nullopt;
}

// Reads and answers the request of a connection that has begun to send. A refused one goes
// back to the reception to be drained; the others are closed after the answer.
void serve_connection(UniqueFd fd, Clock::time_point accepted, Host& host, Handback& handback) {
  timeval timeout{kIoTimeoutSeconds, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  HttpRequest request;
  if (std::optional<HttpResponse> refused = read_request(fd.get(), accepted, host, request)) {
    if (refused->status == 0) return;
    send_response(fd.get(), *refused, false);
    ::shutdown(fd.get(), SHUT_WR);
    return handback.give(std::move(fd));
  }
  send_response(fd.get(), respond(request, host), request.method == "HEAD");
  ::shutdown(fd.get(), SHUT_WR);
}

// A connection that has not sent a byte yet.
struct Waiting {
  UniqueFd fd;
  Clock::time_point accepted;
};

// A refused connection whose client may still be sending.
struct Draining {
  UniqueFd fd;
  Clock::time_point until;
};

// The requests being answered, shared with their threads.
struct Answering {
  std::mutex mutex;
  std::condition_variable finished;
  int active = 0;
};

// The thread that accepts connections and holds them until they begin to send. It never reads
// a request's bytes (they may carry passwords): the answering threads do.
class Reception {
 public:
  Reception(const Listener& listener, Host& host)
      : listener_(listener),
        host_(host),
        answering_(std::make_shared<Answering>()),
        handback_(std::make_shared<Handback>()) {}

  // Until `stop_fd` is readable.
  void run(int stop_fd);
  // After run(): true when every answering thread has finished within the grace time.
  bool drain_answering();

 private:
  void close_overdue();
  void accept_waiting();
  // On a thread of its own, or refused when every one is taken.
  void start_answer(Waiting waiting);
  void drain(UniqueFd fd);
  Clock::time_point next_wake() const;

  const Listener& listener_;
  Host& host_;
  std::shared_ptr<Answering> answering_;
  std::shared_ptr<Handback> handback_;
  std::vector<Waiting> waiting_;  // in the order of acceptance
  std::vector<Draining> draining_;
};

void Reception::run(int stop_fd) {
  std::vector<pollfd> fds;
  while (true) {
    close_overdue();
    fds.assign(
        {{stop_fd, POLLIN, 0}, {listener_.fd.get(), POLLIN, 0}, {handback_->wake_fd(), POLLIN, 0}});
    for (const Waiting& waiting : waiting_) fds.push_back({waiting.fd.get(), POLLIN, 0});
    for (const Draining& draining : draining_) fds.push_back({draining.fd.get(), POLLIN, 0});
    if (platform::poll_until(fds, next_wake()) <= 0) continue;
    if (fds[0].revents != 0) return;

    std::size_t next = 3;
    std::vector<Waiting> waiting = std::exchange(waiting_, {});
    std::vector<Draining> draining = std::exchange(draining_, {});
    for (Waiting& entry : waiting) {
      if (fds[next++].revents != 0)
        start_answer(std::move(entry));
      else
        waiting_.push_back(std::move(entry));
    }
    for (Draining& entry : draining) {
      if (fds[next++].revents != 0) {
        // MSG_TRUNC: the bytes are dropped in the kernel, never copied to us.
        const ssize_t got = ::recv(entry.fd.get(), nullptr, kDrainChunk, MSG_DONTWAIT | MSG_TRUNC);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) continue;
      }
      draining_.push_back(std::move(entry));
    }
    if (fds[2].revents != 0) {
      for (UniqueFd& fd : handback_->take()) drain(std::move(fd));
    }
    if (fds[1].revents != 0) accept_waiting();
  }
}

Clock::time_point Reception::next_wake() const {
  Clock::time_point wake = Clock::time_point::max();
  if (!waiting_.empty()) wake = waiting_.front().accepted + kHeadLimit;
  for (const Draining& draining : draining_) wake = std::min(wake, draining.until);
  return wake;
}

void Reception::close_overdue() {
  const Clock::time_point now = Clock::now();
  // A connection that never said a word is closed without an answer.
  std::erase_if(waiting_, [now](const Waiting& w) { return w.accepted + kHeadLimit <= now; });
  std::erase_if(draining_, [now](const Draining& d) { return d.until <= now; });
}

void Reception::accept_waiting() {
  while (true) {
    auto accepted = platform::accept_connection(listener_.fd.get());
    if (!accepted) {
      if (accepted.error() == ECONNABORTED) continue;
      // Out of descriptors, the oldest silent connection makes room.
      if ((accepted.error() == EMFILE || accepted.error() == ENFILE) && !waiting_.empty()) {
        waiting_.erase(waiting_.begin());
      }
      return;
    }
    if (waiting_.size() >= kMaxWaitingConnections) waiting_.erase(waiting_.begin());
    waiting_.push_back(Waiting{std::move(*accepted), Clock::now()});
  }
}

void Reception::drain(UniqueFd fd) {
  draining_.push_back(Draining{std::move(fd), Clock::now() + kDrainLimit});
}

void Reception::start_answer(Waiting waiting) {
  {
    std::lock_guard lock(answering_->mutex);
    if (answering_->active >= kMaxConnections) {
      send_response(waiting.fd.get(), refusal(503, "too many requests at once"), false);
      ::shutdown(waiting.fd.get(), SHUT_WR);
      return drain(std::move(waiting.fd));
    }
    ++answering_->active;
  }
  std::thread([waiting = std::move(waiting), &host = host_, answering = answering_,
               handback = handback_]() mutable {
    serve_connection(std::move(waiting.fd), waiting.accepted, host, *handback);
    std::lock_guard lock(answering->mutex);
    --answering->active;
    answering->finished.notify_all();
  }).detach();
}

bool Reception::drain_answering() {
  waiting_.clear();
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
