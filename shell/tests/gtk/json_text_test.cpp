#include "shell/src/gtk/json_text.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/src/gtk/message.h"

namespace qh::shell {
namespace {

TEST(JsonText, ValidatesWholeValues) {
  for (const char* good : {"{}", " [ ] ", "null", "true", "-0", "1.5e-3", R"("a\u00e9\n")",
                           R"({"a":[1,{"b":null}],"c":"d"})", "0"}) {
    EXPECT_TRUE(json_text::is_valid(good)) << good;
  }
  for (const char* bad :
       {"", "{", "{}}", "{} {}", "[1,]", "{\"a\":1,}", "01", "1.", ".5", "+1", "tru",
        "\"unterminated", "\"tab\there\"", R"("\x")", R"("\u12")", "{'a':1}", "{a:1}", "NaN"}) {
    EXPECT_FALSE(json_text::is_valid(bad)) << bad;
  }
}

TEST(JsonText, RefusesNestingDeeperThanTheLimitWithoutCrashing) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_FALSE(json_text::is_valid(deep));
  const std::string shallow = std::string(100, '[') + std::string(100, ']');
  EXPECT_TRUE(json_text::is_valid(shallow));
}

TEST(JsonText, MembersKeepTheirRawText) {
  const auto members =
      json_text::object_members(R"( {"b": [1, 2.50], "a\u0062": {"x":1}, "b": 3e0 } )");
  ASSERT_TRUE(members);
  EXPECT_EQ(members->size(), 2u);
  EXPECT_EQ(members->at("b"), "3e0");  // the last of a repeated key
  EXPECT_EQ(members->at("ab"), R"({"x":1})");
  EXPECT_FALSE(json_text::object_members("[1]"));
  EXPECT_FALSE(json_text::object_members(R"({"a":1} x)"));
}

TEST(JsonText, StringValuesAreUnescaped) {
  EXPECT_EQ(json_text::string_value(R"("a\"b\\c\/d\n")"), "a\"b\\c/d\n");
  EXPECT_EQ(json_text::string_value(R"("\u00fc\ud83d\ude00")"), "\xC3\xBC\xF0\x9F\x98\x80");
  EXPECT_EQ(json_text::string_value(R"("\ud83d")"), "\xEF\xBF\xBD");  // a lone surrogate
  EXPECT_FALSE(json_text::string_value("1"));
  EXPECT_FALSE(json_text::string_value(R"("a" )"));
}

TEST(JsonText, IntegersAndQuoting) {
  EXPECT_EQ(json_text::integer_value("-42"), -42);
  EXPECT_FALSE(json_text::integer_value("4.0"));
  EXPECT_FALSE(json_text::integer_value("1e3"));
  EXPECT_FALSE(json_text::integer_value("\"4\""));
  EXPECT_FALSE(json_text::integer_value("99999999999999999999"));
  EXPECT_EQ(json_text::quote("a\"\\\n\x01"), R"("a\"\\\n\u0001")");
  const auto elements = json_text::array_elements(R"([ "x", {"y":[1]} ,2])");
  ASSERT_TRUE(elements);
  EXPECT_EQ(*elements, (std::vector<std::string_view>{R"("x")", R"({"y":[1]})", "2"}));
}

TEST(BridgeMessage, TakesNameAndPayloadText) {
  auto message = parse_bridge_message(R"({"cmd":"generate_password","payload":{"length": 20.5}})");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->name, "generate_password");
  EXPECT_EQ(message->payload_json, R"({"length": 20.5})");  // byte for byte, not re-written

  message = parse_bridge_message(R"({"cmd":"is_unlocked"})");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->payload_json, "{}");

  message = parse_bridge_message(R"({"cmd":"x","payload":"text"})");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->payload_json, R"("text")");
}

TEST(BridgeMessage, RefusesWhatIsNotACall) {
  for (const char* bad :
       {"", "is_unlocked", "[]", R"({"payload":{}})", R"({"cmd":1})", R"({"cmd":null})",
        R"({"cmd":"x","payload":})", R"({"cmd":"x"} trailing)"}) {
    const auto message = parse_bridge_message(bad);
    ASSERT_FALSE(message) << bad;
    EXPECT_TRUE(message.error().starts_with("invalid command message")) << message.error();
  }
}

}  // namespace
}  // namespace qh::shell
