#include "net/src/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "net/src/callback_page.h"

namespace qh::net {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Generous: only a broken listener comes near it.
constexpr auto kPatience = 20s;

// A browser's side of one connection to the listener.
class Browser {
 public:
  explicit Browser(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Browser() { close(); }

  bool connected() const { return connected_; }
  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // Everything the listener sends until it closes the connection.
  std::string read_all() {
    std::string out;
    char chunk[4096];
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      out.append(chunk, static_cast<std::size_t>(n));
    }
    return out;
  }
  // Ends the sending side: the listener reads an empty request.
  void finish_sending() { ::shutdown(fd_, SHUT_WR); }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool connected_ = false;
};

LoopbackListener bind_any(std::chrono::milliseconds read_limit = kDefaultReadLimit) {
  auto listener = LoopbackListener::bind(0, read_limit);
  if (!listener) throw std::runtime_error(listener.error());
  return std::move(*listener);
}

std::future<std::expected<Callback, LoopbackListener::WaitEnd>> wait_async(
    LoopbackListener& listener, Clock::duration bound = kPatience) {
  return std::async(std::launch::async, [&listener, bound] {
    return listener.wait_for_callback(Clock::now() + bound);
  });
}

TEST(LoopbackListener, OtherPathsGetTheWaitingPageAndTheCallbackIsHeldOpen) {
  LoopbackListener listener = bind_any();
  auto waiting = wait_async(listener);

  Browser favicon(listener.port());
  favicon.send("GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(favicon.read_all(), callback_page(kPageTitle, kWaitingText));

  Browser callback(listener.port());
  callback.send("GET /callback?state=s%20t&code=c0de HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  auto result = waiting.get();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->values.state, "s t");
  EXPECT_EQ(result->values.code, "c0de");

  send_page(std::move(result->connection), kPageTitle, kSignedInText);
  EXPECT_EQ(callback.read_all(), callback_page(kPageTitle, kSignedInText));
}

TEST(LoopbackListener, JunkEndsWithTheWaitingPageAndTheWaitGoesOn) {
  LoopbackListener listener = bind_any(200ms);
  auto waiting = wait_async(listener);

  {
    Browser gone(listener.port());  // closes before the reply can be written
    gone.send("GET / HTTP/1.1\r\n\r\n");
  }
  Browser silent(listener.port());  // says nothing: the read limit ends it
  Browser empty(listener.port());   // ends its sending side without a byte
  empty.finish_sending();
  Browser binary(listener.port());
  binary.send(std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\0\0", 13));
  Browser huge(listener.port());
  huge.send("GET /favicon.ico HTTP/1.1\r\nX-Junk: " + std::string(20000, 'j') + "\r\n\r\n");

  EXPECT_EQ(silent.read_all(), callback_page(kPageTitle, kWaitingText));
  EXPECT_EQ(empty.read_all(), callback_page(kPageTitle, kWaitingText));
  EXPECT_EQ(binary.read_all(), callback_page(kPageTitle, kWaitingText));

  Browser callback(listener.port());
  callback.send("GET /callback?code=x HTTP/1.1\r\n\r\n");
  auto result = waiting.get();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->values.code, "x");
}

TEST(LoopbackListener, OneReadOfAtMost4096BytesIsTheWholeRequest) {
  LoopbackListener listener = bind_any();
  auto waiting = wait_async(listener);
  // The code stands behind byte 4096 of a single, long request line.
  const std::string target = "/callback?state=" + std::string(4096, 's') + "&code=late";
  Browser callback(listener.port());
  callback.send("GET " + target + " HTTP/1.1\r\n\r\n");
  auto result = waiting.get();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->values.code, "");
  EXPECT_EQ(result->values.state,
            std::string(4096 - std::string("GET /callback?state=").size(), 's'));
}

TEST(LoopbackListener, TheWaitEndsAtItsDeadline) {
  LoopbackListener listener = bind_any(10s);
  // A client that never sends must not hold the wait past its deadline.
  Browser silent(listener.port());
  auto result = listener.wait_for_callback(Clock::now() + 300ms);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), LoopbackListener::WaitEnd::TimedOut);
}

TEST(LoopbackListener, AnotherThreadCanEndTheWaitAndSeeThePortFreed) {
  std::optional<LoopbackListener> listener = bind_any();
  const std::uint16_t port = listener->port();
  const std::shared_ptr<WaitCanceller> canceller = listener->canceller();
  auto waiting = std::async(std::launch::async, [&] {
    auto result = listener->wait_for_callback(Clock::now() + kPatience);
    listener.reset();
    return result;
  });
  canceller->cancel();
  ASSERT_TRUE(canceller->wait_closed(Clock::now() + kPatience));
  auto result = waiting.get();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), LoopbackListener::WaitEnd::Cancelled);
  EXPECT_TRUE(LoopbackListener::bind(port));
}

TEST(LoopbackListener, ACancelBeforeTheWaitEndsItAtOnce) {
  LoopbackListener listener = bind_any();
  listener.canceller()->cancel();
  auto result = listener.wait_for_callback(Clock::now() + kPatience);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), LoopbackListener::WaitEnd::Cancelled);
  EXPECT_FALSE(listener.canceller()->wait_closed(Clock::now()));
}

TEST(LoopbackListener, AHeldPortIsRefusedWithTheSystemsText) {
  LoopbackListener first = bind_any();
  auto second = LoopbackListener::bind(first.port());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "Address already in use");
}

TEST(LoopbackListener, ThePortCanBeBoundAgainRightAfterASignIn) {
  std::uint16_t port = 0;
  {
    LoopbackListener listener = bind_any();
    port = listener.port();
    auto waiting = wait_async(listener);
    Browser favicon(listener.port());
    favicon.send("GET /favicon.ico HTTP/1.1\r\n\r\n");
    favicon.read_all();
    Browser callback(listener.port());
    callback.send("GET /callback HTTP/1.1\r\n\r\n");
    auto result = waiting.get();
    ASSERT_TRUE(result);
    send_page(std::move(result->connection), kErrorTitle, kWrongStateText);
    EXPECT_EQ(callback.read_all(), callback_page(kErrorTitle, kWrongStateText));
  }
  // The connections that the listener closed first linger; they must not hold the port.
  EXPECT_TRUE(LoopbackListener::bind(port));
}

}  // namespace
}  // namespace qh::net
