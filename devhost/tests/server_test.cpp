// The devhost's connection handling, against the built devhost over real sockets: what it
// checks before it reads a body, and that silent or slow clients cannot lock others out.
#include <sys/socket.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devhost/tests/devhost_process.h"
#include "harness/temp_folder.h"
#include "platform/src/loopback.h"
#include "platform/src/socket_io.h"

namespace qh::devhost {
namespace {

using namespace std::chrono_literals;
using platform::Clock;
using testing::Devhost;
using testing::invoke;
using testing::send_raw_request;

// Generous: the host answers at once, or only after a limit this test must not wait for.
constexpr auto kPatience = 20s;

class DevhostServer : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.emplace(data_dir_.path());
    ASSERT_NE(host_->port(), 0) << host_->all_of_stderr();
  }
  void TearDown() override { host_.reset(); }

  platform::UniqueFd connect() const {
    auto connected = platform::connect_to_loopback(host_->port());
    EXPECT_TRUE(connected);
    return connected ? std::move(*connected) : platform::UniqueFd();
  }
  std::string own_origin() const { return "http://127.0.0.1:" + std::to_string(host_->port()); }

  testing::TempFolder data_dir_;
  std::optional<Devhost> host_;
};

// What the host sends on `fd` until it closes the connection; nothing when it has not closed
// it within kPatience.
std::optional<std::string> answer_on(int fd) {
  std::string answer;
  char chunk[4096];
  const Clock::time_point deadline = Clock::now() + kPatience;
  while (true) {
    auto got = platform::receive_until(fd, chunk, deadline);
    if (!got) return std::nullopt;
    if (*got == 0) return answer;
    answer.append(chunk, *got);
  }
}

int status_of(std::string_view answer) {
  if (!answer.starts_with("HTTP/1.1 ") || answer.size() < 12) return 0;
  return std::stoi(std::string(answer.substr(9, 3)));
}

std::string_view body_of(std::string_view answer) {
  const std::size_t split = answer.find("\r\n\r\n");
  return split == std::string_view::npos ? std::string_view() : answer.substr(split + 4);
}

// Only the head is sent, announcing a body of the largest size; the body never comes. The
// answer must come all the same: the checks of the head need no body.
TEST_F(DevhostServer, TokenAndEveryOriginAreCheckedBeforeTheBodyIsRead) {
  const std::string bearer = "Authorization: Bearer " + host_->token() + "\r\n";
  const std::string own = "Origin: " + own_origin() + "\r\n";
  struct Case {
    const char* what;
    std::string headers;
    int status;
    std::string_view body;
  };
  const Case cases[] = {
      {"no token", "", 401, "\"missing or wrong token\""},
      {"a wrong token", "Authorization: Bearer x\r\n", 401, "\"missing or wrong token\""},
      {"the token twice, once wrong", bearer + "Authorization: Bearer x\r\n", 401,
       "\"missing or wrong token\""},
      {"the token from another site", bearer + "Origin: http://evil.example\r\n", 403,
       "\"foreign origin\""},
      {"a foreign origin behind the own one", bearer + own + "Origin: http://evil.example\r\n", 403,
       "\"foreign origin\""},
      {"no token behind a foreign origin", "Origin: null\r\n", 403, "\"foreign origin\""},
  };
  for (const Case& c : cases) {
    platform::UniqueFd fd = connect();
    ASSERT_TRUE(platform::send_all(fd.get(), "POST /invoke/is_unlocked HTTP/1.1\r\n" + c.headers +
                                                 "Content-Length: 16777216\r\n\r\n"));
    const std::string answer = answer_on(fd.get()).value_or("");
    EXPECT_EQ(status_of(answer), c.status) << c.what << ": " << answer;
    EXPECT_EQ(body_of(answer), c.body) << c.what;
  }
  // The page is refused to a second, foreign Origin too.
  const auto page = send_raw_request(
      host_->port(), "GET / HTTP/1.1\r\n" + own + "Origin: http://evil.example\r\n\r\n");
  EXPECT_EQ(page.status, 403);
}

// A client that sends a refused body anyway reads the refusal, not a reset connection.
TEST_F(DevhostServer, ARefusedBodySentWholeStillGetsItsAnswer) {
  const std::string body = R"({"id":")" + std::string(4 * 1024 * 1024, 'i') + "\"}";
  EXPECT_EQ(send_raw_request(host_->port(), "POST /invoke/get_item HTTP/1.1\r\nContent-Length: " +
                                                std::to_string(body.size()) + "\r\n\r\n" + body)
                .status,
            401);
}

// Many more silent connections than the host answers at once, some that stopped half-way
// through their head, and refused ones whose promised body never comes: a client that comes
// after them is served all the same.
TEST_F(DevhostServer, HalfOpenConnectionsDoNotLockAClientOut) {
  std::vector<platform::UniqueFd> half_open;
  for (int i = 0; i < 200; ++i) half_open.push_back(connect());
  // Each of these holds an answering thread until its head is overdue: fewer than there are.
  for (int i = 0; i < 48; ++i) {
    half_open.push_back(connect());
    ASSERT_TRUE(
        platform::send_all(half_open.back().get(), "POST /invoke/is_unlocked HTTP/1.1\r\n"));
  }
  for (int i = 0; i < 70; ++i) {
    platform::UniqueFd refused = connect();
    ASSERT_TRUE(platform::send_all(
        refused.get(), "POST /invoke/is_unlocked HTTP/1.1\r\nContent-Length: 2\r\n\r\n"));
    EXPECT_EQ(status_of(answer_on(refused.get()).value_or("")), 401) << i;
    half_open.push_back(std::move(refused));
  }
  const auto answered = invoke(*host_, "is_unlocked", "{}");
  EXPECT_EQ(answered.status, 200);
  EXPECT_EQ(answered.body, "false");
}

// Idle connections are closed after a few seconds, so that they hold nothing for long: a
// silent one without a word, one with half a head with its refusal.
TEST_F(DevhostServer, IdleConnectionsAreClosed) {
  platform::UniqueFd silent = connect();
  platform::UniqueFd half_head = connect();
  ASSERT_TRUE(platform::send_all(half_head.get(), "GET / HTTP/1.1\r\n"));
  EXPECT_EQ(answer_on(silent.get()), "");
  const std::optional<std::string> refused = answer_on(half_head.get());
  ASSERT_TRUE(refused);
  EXPECT_EQ(status_of(*refused), 408);
}

}  // namespace
}  // namespace qh::devhost
