#include "platform/src/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/src/socket_io.h"

namespace qh::platform {
namespace {

using namespace std::chrono_literals;

struct ConnectedPair {
  ConnectedPair() {
    auto listening = listen_on_loopback(0);
    EXPECT_TRUE(listening);
    auto connected = connect_to_loopback(listening->port);
    EXPECT_TRUE(connected);
    client = std::move(*connected);
    EXPECT_TRUE(wait_until(listening->fd.get(), POLLIN, Clock::now() + 5s));
    auto accepted = accept_connection(listening->fd.get());
    EXPECT_TRUE(accepted);
    server = std::move(*accepted);
  }
  UniqueFd client;
  UniqueFd server;
};

TEST(Loopback, ListensOnTheLoopbackAddressAtTheGivenOrAPickedPort) {
  auto picked = listen_on_loopback(0);
  ASSERT_TRUE(picked);
  EXPECT_NE(picked->port, 0);
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(picked->fd.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
  EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK);

  // A port that a socket listens on cannot be taken twice.
  auto again = listen_on_loopback(picked->port);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), EADDRINUSE);

  // Freed, the same port can be asked for by number.
  const std::uint16_t port = picked->port;
  picked->fd.reset();
  auto given = listen_on_loopback(port);
  ASSERT_TRUE(given);
  EXPECT_EQ(given->port, port);
}

TEST(Loopback, AcceptingWithNoneWaitingDoesNotBlock) {
  auto listening = listen_on_loopback(0);
  ASSERT_TRUE(listening);
  auto accepted = accept_connection(listening->fd.get());
  ASSERT_FALSE(accepted);
  EXPECT_EQ(accepted.error(), EAGAIN);
}

TEST(SocketIo, SendAllDeliversMoreThanTheSocketBuffersHold) {
  ConnectedPair pair;
  std::string bytes(8 * 1024 * 1024, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  std::string received;
  std::thread reader([&] {
    char buffer[65536];
    while (true) {
      auto got = receive_until(pair.server.get(), buffer, Clock::now() + 10s);
      if (!got || *got == 0) return;
      received.append(buffer, *got);
    }
  });
  EXPECT_TRUE(send_all(pair.client.get(), bytes));
  pair.client.reset();
  reader.join();
  EXPECT_EQ(received, bytes);
}

TEST(SocketIo, SendingToAPeerThatHasGoneIsAnErrorNotASignal) {
  ConnectedPair pair;
  pair.server.reset();
  const std::string chunk(65536, 'x');
  std::expected<void, int> sent;
  // The first write may still be taken; the reset the peer answers it with fails the next.
  for (int i = 0; i < 100 && sent; ++i) sent = send_all(pair.client.get(), chunk);
  ASSERT_FALSE(sent);
  EXPECT_TRUE(sent.error() == EPIPE || sent.error() == ECONNRESET) << sent.error();
}

TEST(SocketIo, ReceiveEndsAtTheDeadlineOrWithTheBytesOrTheClose) {
  ConnectedPair pair;
  char buffer[16];
  const Clock::time_point deadline = Clock::now() + 50ms;
  auto quiet = receive_until(pair.server.get(), buffer, deadline);
  ASSERT_FALSE(quiet);
  EXPECT_EQ(quiet.error(), ETIMEDOUT);
  EXPECT_GE(Clock::now(), deadline);

  ASSERT_TRUE(send_all(pair.client.get(), "hello"));
  auto got = receive_until(pair.server.get(), buffer, Clock::now() + 5s);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string(buffer, *got), "hello");

  pair.client.reset();
  auto closed = receive_until(pair.server.get(), buffer, Clock::now() + 5s);
  ASSERT_TRUE(closed);
  EXPECT_EQ(*closed, 0u);
}

}  // namespace
}  // namespace qh::platform
