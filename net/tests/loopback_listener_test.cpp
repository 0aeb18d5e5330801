#include "net/src/loopback_listener.h"

#include <sys/socket.h>

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "net/src/html_response.h"
#include "platform/src/loopback.h"
#include "platform/src/socket_io.h"

namespace qh::net {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Generous: only a broken listener comes near it.
constexpr auto kPatience = 20s;

// The listener's pages are its owner's; these stand in for them.
constexpr std::string_view kWaitingPage = "<p>waiting</p>";
constexpr std::string_view kSignedInPage = "<p>signed in</p>";
constexpr std::string_view kRefusedPage = "<p>refused</p>";

// A browser's side of one connection to the listener.
class Browser {
 public:
  explicit Browser(std::uint16_t port) {
    if (auto connected = platform::connect_to_loopback(port)) fd_ = std::move(*connected);
  }

  bool connected() const { return static_cast<bool>(fd_); }
  void send(std::string_view bytes) { (void)platform::send_all(fd_.get(), bytes); }
  // Everything the listener sends until it closes the connection.
  std::string read_all() {
    std::string out;
    char chunk[4096];
    const auto deadline = Clock::now() + kPatience;
    while (true) {
      auto got = platform::receive_until(fd_.get(), chunk, deadline);
      if (!got || *got == 0) return out;
      out.append(chunk, *got);
    }
  }
  // True when the listener has neither answered nor closed the connection.
  bool still_waiting() const { return !platform::wait_until(fd_.get(), POLLIN, Clock::now()); }
  // Ends the sending side: the listener reads an empty request.
  void finish_sending() { ::shutdown(fd_.get(), SHUT_WR); }
  void close() { fd_.reset(); }

 private:
  platform::UniqueFd fd_;
};

LoopbackListener bind_any(std::chrono::milliseconds read_limit = kDefaultReadLimit) {
  auto listener = LoopbackListener::bind(0, std::string(kWaitingPage), read_limit);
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
  EXPECT_EQ(favicon.read_all(), html_response(kWaitingPage));

  Browser callback(listener.port());
  callback.send("GET /callback?state=s%20t&code=c0de HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  auto result = waiting.get();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->values.state, "s t");
  EXPECT_EQ(result->values.code, "c0de");

  send_page(std::move(result->connection), kSignedInPage);
  EXPECT_EQ(callback.read_all(), html_response(kSignedInPage));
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

  EXPECT_EQ(silent.read_all(), html_response(kWaitingPage));
  EXPECT_EQ(empty.read_all(), html_response(kWaitingPage));
  EXPECT_EQ(binary.read_all(), html_response(kWaitingPage));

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

// The listener takes each request as it arrives: connections that say nothing wait beside the
// browser's instead of before it, and none of them is given up on meanwhile.
TEST(LoopbackListener, SilentConnectionsDoNotDelayTheCallback) {
  LoopbackListener listener = bind_any(kPatience);
  auto waiting = wait_async(listener);
  std::vector<Browser> silent;
  for (int i = 0; i < 200; ++i) {
    silent.emplace_back(listener.port());
    ASSERT_TRUE(silent.back().connected()) << i;
  }
  Browser callback(listener.port());
  const Clock::time_point sent = Clock::now();
  callback.send("GET /callback?state=s&code=c HTTP/1.1\r\n\r\n");
  ASSERT_EQ(waiting.wait_for(kPatience), std::future_status::ready);
  const auto answered = Clock::now() - sent;
  auto result = waiting.get();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->values.code, "c");
  // One read limit per silent connection in turn would take 200 times kPatience.
  EXPECT_LT(answered, 100ms) << std::chrono::duration<double, std::milli>(answered).count();
  send_page(std::move(result->connection), kSignedInPage);
  EXPECT_EQ(callback.read_all(), html_response(kSignedInPage));
  for (const Browser& browser : silent) EXPECT_TRUE(browser.still_waiting());
}

// Past the bound of connections held at once, the oldest silent one is answered and closed.
TEST(LoopbackListener, TheOldestSilentConnectionMakesRoomForANewOne) {
  LoopbackListener listener = bind_any(kPatience);
  auto waiting = wait_async(listener);
  std::vector<Browser> silent;
  for (std::size_t i = 0; i < kMaxHeldConnections + 1; ++i) silent.emplace_back(listener.port());
  EXPECT_EQ(silent.front().read_all(), html_response(kWaitingPage));
  Browser callback(listener.port());
  callback.send("GET /callback?code=c HTTP/1.1\r\n\r\n");
  auto result = waiting.get();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->values.code, "c");
  // The second oldest was the first room made for the browser; the others are still held.
  EXPECT_EQ(silent[1].read_all(), html_response(kWaitingPage));
  for (std::size_t i = 2; i < silent.size(); ++i) EXPECT_TRUE(silent[i].still_waiting()) << i;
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
  EXPECT_TRUE(LoopbackListener::bind(port, ""));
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
  auto second = LoopbackListener::bind(first.port(), "");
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
    send_page(std::move(result->connection), kRefusedPage);
    EXPECT_EQ(callback.read_all(), html_response(kRefusedPage));
  }
  // The connections that the listener closed first linger; they must not hold the port.
  EXPECT_TRUE(LoopbackListener::bind(port, ""));
}

}  // namespace
}  // namespace qh::net
