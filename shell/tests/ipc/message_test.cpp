// Reading the page's bridge message into a command name and its payload.
#include "shell/src/ipc/message.h"

#include <gtest/gtest.h>

#include <string>

#include "core/src/json/parse.h"

namespace qh::shell {
namespace {

json::Value parsed(std::string_view text) {
  auto value = json::parse_value(text);
  EXPECT_TRUE(value.has_value()) << text << ": " << value.error().display();
  return value ? *value : json::Value();
}

TEST(BridgeMessage, TakesNameAndAnEqualPayload) {
  struct Case {
    std::string message;
    std::string name;
    std::string payload;  // equal in value to what arrives
  };
  const Case cases[] = {
      {R"({"cmd":"generate_password","payload":{"length": 20.5, "upper": true}})",
       "generate_password", R"({"length":20.5,"upper":true})"},
      {R"({"payload": {"n": [1e2, -0, -3, 18446744073709551615]}, "cmd": "x"})", "x",
       R"({"n":[100.0,-0.0,-3,18446744073709551615]})"},
      {R"({"cmd":"x","payload":"Gr\u00fc\u00dfe \ud83d\ude00"})", "x",
       "\"Gr\xC3\xBC\xC3\x9F"
       "e \xF0\x9F\x98\x80\""},
      {R"({"cmd":"x","payload":null})", "x", "null"},
      {R"({"cmd":"is_unlocked"})", "is_unlocked", "{}"},
      {R"({"cmd":"a\"b","other":1})", "a\"b", "{}"},
  };
  for (const auto& c : cases) {
    const auto message = parse_bridge_message(c.message);
    ASSERT_TRUE(message) << c.message << ": " << message.error();
    EXPECT_EQ(message->name, c.name);
    EXPECT_EQ(message->payload, parsed(c.payload)) << c.message;
  }
}

TEST(BridgeMessage, RefusesWhatIsNotACall) {
  struct Case {
    std::string message;
    std::string rejection;
  };
  const std::string not_object = "invalid command message: not a JSON object";
  const Case cases[] = {
      {"", not_object},
      {"is_unlocked", not_object},
      {"[]", not_object},
      {R"("cmd")", not_object},
      {R"({"cmd":"x","payload":})", not_object},
      {R"({"cmd":"x"} trailing)", not_object},
      {R"({"payload":{}})", "invalid command message: missing `cmd`"},
      {R"({"cmd":1})", "invalid command message: `cmd` is not a string"},
      {R"({"cmd":null})", "invalid command message: `cmd` is not a string"},
      {R"({"cmd":["is_unlocked"]})", "invalid command message: `cmd` is not a string"},
  };
  for (const auto& c : cases) {
    const auto message = parse_bridge_message(c.message);
    ASSERT_FALSE(message) << c.message;
    EXPECT_EQ(message.error(), c.rejection) << c.message;
  }
}

// The message object is one level itself, so a payload may nest one level less than the reader
// allows; anything deeper is refused, not followed down the stack.
TEST(BridgeMessage, NestingStopsAtTheReadersLimit) {
  const auto message_with_depth = [](std::size_t payload_depth) {
    return R"({"cmd":"x","payload":)" + std::string(payload_depth, '[') +
           std::string(payload_depth, ']') + "}";
  };
  const std::size_t deepest = 127;  // the reader allows 128 levels
  const auto accepted = parse_bridge_message(message_with_depth(deepest));
  ASSERT_TRUE(accepted) << accepted.error();
  EXPECT_EQ(accepted->payload, parsed(std::string(deepest, '[') + std::string(deepest, ']')));
  for (const std::size_t depth : {deepest + 1, std::size_t{100000}}) {
    const auto refused = parse_bridge_message(message_with_depth(depth));
    ASSERT_FALSE(refused) << depth;
    EXPECT_EQ(refused.error(), "invalid command message: not a JSON object");
  }
}

}  // namespace
}  // namespace qh::shell
