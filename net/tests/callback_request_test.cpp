#include "net/src/callback_request.h"

#include <gtest/gtest.h>

#include <optional>

namespace qh::net {
namespace {

TEST(CallbackRequest, OnlyATargetBeginningWithTheCallbackPathIsTheCallback) {
  const std::pair<const char*, bool> cases[] = {
      {"GET /callback HTTP/1.1\r\nHost: x\r\n\r\n", true},
      {"GET /callback?state=1 HTTP/1.1\r\n", true},
      {"GET /callback/x HTTP/1.1\r\n", true},
      {"GET /callbackfoo HTTP/1.1\r\n", true},
      {"POST /callback?code=1 HTTP/1.1\r\n", true},
      {"GET\t\t/callback  HTTP/1.1\r\n", true},
      {"  GET /callback", true},
      {"GET\xE3\x80\x80/callback HTTP/1.1", true},  // U+3000 is white space too
      {"x /callback", true},
      {"GET / HTTP/1.1\r\n", false},
      {"GET /favicon.ico HTTP/1.1\r\n", false},
      {"GET /Callback HTTP/1.1\r\n", false},
      {"GET /callbac", false},
      {"GET\r\n/callback", false},
      {"/callback", false},
      {"GET \xFF/callback", false},
      {"", false},
  };
  for (const auto& [request, passes] : cases) {
    EXPECT_EQ(read_callback_request(request).has_value(), passes) << request;
  }
}

TEST(CallbackRequest, StateAndCodeFromTheQuery) {
  struct Case {
    const char* target;
    const char* state;
    const char* code;
  };
  const Case cases[] = {
      {"/callback", "", ""},
      {"/callback?state=s1&code=c1", "s1", "c1"},
      {"/callback?code=a+b", "", "a+b"},
      {"/callback?code=%E2%82%AC", "", "\xE2\x82\xAC"},
      {"/callback?code=%e2%82%ac", "", "\xE2\x82\xAC"},
      {"/callback?code=%FF", "", ""},
      {"/callback?state=abc%2", "abc%2", ""},
      {"/callback?state=%zz", "%zz", ""},
      {"/callback?state=%41%", "A%", ""},
      {"/callback?code=1&code=2", "", "2"},
      {"/callback?code=1&code=", "", ""},
      {"/callback?code", "", ""},
      {"/callback?Code=1&co%64e=2&state=x=y", "x=y", ""},
      {"/callback?&&state=&code=ok&", "", "ok"},
      {"/callback?code=%3D%26?x", "", "=&?x"},
      {"/callback/x?y?code=q", "", ""},
      {"/callback?error=access_denied&state=s", "s", ""},
  };
  for (const Case& c : cases) {
    const std::string request = std::string("GET ") + c.target + " HTTP/1.1\r\n";
    const auto values = read_callback_request(request);
    ASSERT_TRUE(values) << c.target;
    EXPECT_EQ(values->state, c.state) << c.target;
    EXPECT_EQ(values->code, c.code) << c.target;
  }
}

TEST(CallbackRequest, TheRequestLineEndsAtTheFirstLineFeed) {
  const auto bare = read_callback_request("GET /callback?code=a\nX /callback?code=b");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->code, "a");
  // Only one carriage return before the line feed belongs to the line end.
  const auto doubled = read_callback_request("GET /callback?code=a\r\r\n");
  ASSERT_TRUE(doubled);
  EXPECT_EQ(doubled->code, "a");
  // No line feed at all: the whole text is the line.
  const auto whole = read_callback_request("GET /callback?code=z");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->code, "z");
}

}  // namespace
}  // namespace qh::net
