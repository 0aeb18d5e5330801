#include "devhost/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "core/src/sys/wipe.h"

namespace qh::devhost {

namespace {

constexpr int kIoTimeoutSeconds = 10;
// A request must arrive whole within this time, however slowly its bytes trickle in.
constexpr auto kRequestDeadline = std::chrono::seconds(30);

using Clock = std::chrono::steady_clock;

// recv(2) that gives up at `deadline`: 0 for a closed connection, -1 for an error or time-out.
ssize_t receive(int fd, char* buffer, std::size_t size, Clock::time_point deadline) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return -1;
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return -1;
    const ssize_t got = ::recv(fd, buffer, size, 0);
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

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
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Error";
  }
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

void send_response(int fd, const HttpResponse& response, bool head_only) {
  std::string out =
      "HTTP/1.1 " + std::to_string(response.status) + " " + reason_phrase(response.status) + "\r\n";
  if (!response.content_type.empty()) out += "Content-Type: " + response.content_type + "\r\n";
  out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  out += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n";
  if (!head_only) out += response.body;
  send_all(fd, out);
}

HttpResponse refusal(int status, std::string_view reason) {
  return HttpResponse{status, "text/plain; charset=utf-8", std::string(reason) + "\n"};
}

// Reads one request into `request`: nothing once it is there whole, else the refusal to answer
// with. The refusal has status 0 when the connection closed or went quiet before its first byte
// and nothing is to be answered.
std::optional<HttpResponse> read_request(int fd, HttpRequest& request) {
  const Clock::time_point deadline = Clock::now() + kRequestDeadline;
  std::string buffer;
  std::size_t head_end = std::string::npos;
  // Holds the request's bytes, the body's passwords and entries among them, until it is wiped.
  struct Chunk {
    char bytes[8192];
    ~Chunk() { sys::wipe(bytes, sizeof bytes); }
  } received;
  char* const chunk = received.bytes;
  constexpr std::size_t kChunkSize = sizeof received.bytes;
  while (head_end == std::string::npos) {
    const ssize_t got = receive(fd, chunk, kChunkSize, deadline);
    if (got <= 0) {
      if (buffer.empty()) return HttpResponse{0, {}, {}};
      return refusal(got < 0 ? 408 : 400, "incomplete request");
    }
    const std::size_t searched_from = buffer.size() >= 3 ? buffer.size() - 3 : 0;
    buffer.append(chunk, static_cast<std::size_t>(got));
    head_end = buffer.find("\r\n\r\n", searched_from);
    if (head_end == std::string::npos && buffer.size() > kMaxHeaderBytes) {
      return refusal(431, "request head too large");
    }
  }
  if (head_end > kMaxHeaderBytes) return refusal(431, "request head too large");
  auto length = parse_request_head(std::string_view(buffer).substr(0, head_end), request);
  if (!length) return refusal(length.error().status, length.error().reason);
  request.body = buffer.substr(head_end + 4);
  if (request.body.size() > *length) return refusal(400, "more bytes than the content length");
  request.body.reserve(*length);
  while (request.body.size() < *length) {
    const ssize_t got =
        receive(fd, chunk, std::min(kChunkSize, *length - request.body.size()), deadline);
    if (got <= 0) return refusal(got < 0 ? 408 : 400, "incomplete body");
    request.body.append(chunk, static_cast<std::size_t>(got));
  }
  return std::nullopt;
}

void handle_connection(int fd, Host& host) {
  timeval timeout{kIoTimeoutSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  HttpRequest request;
  if (std::optional<HttpResponse> refused = read_request(fd, request)) {
    if (refused->status != 0) send_response(fd, *refused, false);
  } else {
    send_response(fd, respond(request, host), request.method == "HEAD");
  }
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
}

}  // namespace

std::expected<Listener, std::string> listen_on_loopback(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(std::string("socket: ") + std::strerror(errno));
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 128) != 0) {
    const int error = errno;
    ::close(fd);
    return std::unexpected(std::string("bind 127.0.0.1:") + std::to_string(port) + ": " +
                           std::strerror(error));
  }
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return Listener{fd, ntohs(address.sin_port)};
}

bool serve(const Listener& listener, int stop_fd, Host& host) {
  // Shared with the connection threads, which may still be unwinding when this returns.
  struct Connections {
    std::mutex mutex;
    std::condition_variable finished;
    int active = 0;
  };
  auto connections = std::make_shared<Connections>();
  for (;;) {
    pollfd fds[2] = {{listener.fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents) break;
    if (!(fds[0].revents & POLLIN)) continue;
    const int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    {
      std::lock_guard lock(connections->mutex);
      if (connections->active >= kMaxConnections) {
        ::close(fd);
        continue;
      }
      ++connections->active;
    }
    std::thread([fd, &host, connections] {
      handle_connection(fd, host);
      std::lock_guard lock(connections->mutex);
      --connections->active;
      connections->finished.notify_all();
    }).detach();
  }
  std::unique_lock lock(connections->mutex);
  return connections->finished.wait_for(lock, std::chrono::seconds(2),
                                        [&] { return connections->active == 0; });
}

}  // namespace qh::devhost
