#include "harness/loopback_http.h"

#include <sys/socket.h>

#include <charconv>
#include <chrono>

#include "platform/src/loopback.h"
#include "platform/src/socket_io.h"

namespace qh::testing {
namespace {

constexpr std::string_view kLoopbackPrefix = "http://127.0.0.1:";

enum class Sending { KeepOpen, Close };

HttpAnswer exchange(std::uint16_t port, std::string_view request, Sending after) {
  HttpAnswer answer;
  if (port == 0) return answer;
  auto connected = platform::connect_to_loopback(port);
  if (!connected) return answer;
  const int fd = connected->get();
  // A server may answer and close before it has read all that was sent (a body above its
  // bound): the answer is read all the same.
  [[maybe_unused]] const auto sent = platform::send_all(fd, request);
  if (after == Sending::Close) ::shutdown(fd, SHUT_WR);
  std::string raw;
  char chunk[16384];
  for (;;) {
    const auto deadline = platform::Clock::now() + std::chrono::seconds(kAnswerPauseSeconds);
    const auto got = platform::receive_until(fd, chunk, deadline);
    if (!got || *got == 0) break;
    raw.append(chunk, *got);
  }
  const std::size_t split = raw.find("\r\n\r\n");
  if (!raw.starts_with("HTTP/1.1 ") || split == std::string::npos) return answer;
  const char* code = raw.data() + 9;
  std::from_chars(code, code + std::min<std::size_t>(3, raw.size() - 9), answer.status);
  answer.head = raw.substr(0, split);
  answer.body = raw.substr(split + 4);
  return answer;
}

}  // namespace

std::uint16_t loopback_port(std::string_view url) {
  if (!url.starts_with(kLoopbackPrefix)) return 0;
  url.remove_prefix(kLoopbackPrefix.size());
  unsigned long port = 0;
  std::size_t digits = 0;
  while (digits < url.size() && digits < 5 && url[digits] >= '0' && url[digits] <= '9') {
    port = port * 10 + static_cast<unsigned long>(url[digits++] - '0');
  }
  return digits > 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
}

HttpAnswer send_raw_request(std::uint16_t port, std::string_view request) {
  return exchange(port, request, Sending::Close);
}

HttpAnswer http_request(std::string_view url, std::string_view method, std::string_view body,
                        std::string_view extra_headers) {
  const std::uint16_t port = loopback_port(url);
  if (port == 0) return {};
  std::string_view target = url.substr(kLoopbackPrefix.size());
  const std::size_t slash = target.find('/');
  target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
  const std::string request = std::string(method) + " " + std::string(target) +
                              " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nConnection: close\r\n" + std::string(extra_headers) +
                              "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                              std::string(body);
  return exchange(port, request, Sending::KeepOpen);
}

}  // namespace qh::testing
