#include "harness/loopback_http.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "platform/src/loopback.h"
#include "platform/src/socket_io.h"

namespace qh::testing {
namespace {

using namespace std::chrono_literals;

// A server for one connection: it reads until `complete` says the request is whole (or the
// client has closed its side), answers with `answer` and closes. What it read comes back.
class OneShotServer {
 public:
  OneShotServer(std::string answer, std::function<bool(const std::string&)> complete) {
    auto socket = platform::listen_on_loopback(0);
    if (!socket) throw std::runtime_error("cannot listen");
    port_ = socket->port;
    received_ = std::async(std::launch::async, [socket = std::move(*socket), answer, complete] {
      const auto deadline = platform::Clock::now() + 10s;
      if (!platform::wait_until(socket.fd.get(), POLLIN, deadline)) return std::string("<none>");
      auto connection = platform::accept_connection(socket.fd.get());
      if (!connection) return std::string("<none>");
      std::string request;
      char chunk[4096];
      while (!complete(request)) {
        const auto got = platform::receive_until(connection->get(), chunk, deadline);
        if (!got) return request + "<timed out>";
        if (*got == 0) break;
        request.append(chunk, *got);
      }
      [[maybe_unused]] const auto sent = platform::send_all(connection->get(), answer);
      return request;
    });
  }

  std::uint16_t port() const { return port_; }
  std::string url(std::string_view target) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(target);
  }
  std::string received() { return received_.get(); }

 private:
  std::uint16_t port_ = 0;
  std::future<std::string> received_;
};

bool never(const std::string&) {
  return false;
}

TEST(LoopbackHttp, ARequestCarriesItsHeadAndBodyAndTheAnswerIsSplit) {
  OneShotServer server("HTTP/1.1 201 Created\r\nX-Kind: test\r\n\r\n{\"id\":1}\r\n\r\nmore",
                       [](const std::string& request) { return request.ends_with("{\"a\":1}"); });
  const HttpAnswer answer = http_request(server.url("/vaults/a?b=c"), "PUT", "{\"a\":1}",
                                         "Content-Type: application/json\r\n");
  EXPECT_EQ(server.received(),
            "PUT /vaults/a?b=c HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                "\r\nConnection: close\r\nContent-Type: application/json\r\n"
                "Content-Length: 7\r\n\r\n{\"a\":1}");
  EXPECT_EQ(answer.status, 201);
  EXPECT_EQ(answer.head, "HTTP/1.1 201 Created\r\nX-Kind: test");
  EXPECT_EQ(answer.body, "{\"id\":1}\r\n\r\nmore");
}

TEST(LoopbackHttp, AUrlWithoutAPathAsksForTheRoot) {
  OneShotServer server("HTTP/1.1 204 No Content\r\n\r\n",
                       [](const std::string& request) { return request.ends_with("\r\n\r\n"); });
  EXPECT_EQ(http_request(server.url("")).status, 204);
  EXPECT_TRUE(server.received().starts_with("GET / HTTP/1.1\r\n"));
}

TEST(LoopbackHttp, ARawRequestGoesAsWrittenAndItsSendingSideCloses) {
  // The server reads until the client's side closes: a short body is seen to end.
  OneShotServer server("HTTP/1.1 400 Bad Request\r\n\r\nshort", never);
  const std::string request = "POST /invoke/x HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc";
  const HttpAnswer answer = send_raw_request(server.port(), request);
  EXPECT_EQ(server.received(), request);
  EXPECT_EQ(answer.status, 400);
  EXPECT_EQ(answer.body, "short");
}

TEST(LoopbackHttp, NoHttpAnswerIsStatusZero) {
  struct Case {
    const char* what;
    std::string answer;
  };
  for (const Case& c : {Case{"not HTTP", "SSH-2.0-x\r\n\r\n"},
                        Case{"no end of head", "HTTP/1.1 200 OK\r\n"}, Case{"nothing", ""}}) {
    OneShotServer server(c.answer, never);
    EXPECT_EQ(send_raw_request(server.port(), "GET / HTTP/1.1\r\n\r\n").status, 0) << c.what;
  }
  EXPECT_EQ(http_request("http://localhost:80/").status, 0);
  EXPECT_EQ(http_request("https://127.0.0.1:443/").status, 0);
}

TEST(LoopbackHttp, TheLoopbackPortOfAUrl) {
  struct Case {
    std::string_view url;
    std::uint16_t port;
  };
  for (const Case& c :
       {Case{"http://127.0.0.1:8080/x", 8080}, Case{"http://127.0.0.1:65535", 65535},
        Case{"http://127.0.0.1:65536/", 0}, Case{"http://127.0.0.1:/", 0},
        Case{"http://localhost:8080/", 0}, Case{"https://127.0.0.1:8080/", 0}}) {
    EXPECT_EQ(loopback_port(c.url), c.port) << c.url;
  }
}

}  // namespace
}  // namespace qh::testing
