// Parsing page payloads into values: number kinds, strings, objects with repeated keys.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/src/json/describe.h"
#include "core/src/json/parse.h"
#include "core/tests/json/support.h"

namespace qh::json {
namespace {

using testing::parsed;

TEST(ParseValue, SortsNumbersIntoThreeKinds) {
  struct Case {
    std::string text;
    Value expected;
  };
  const Case cases[] = {
      {"0", Value::uint(0)},
      {"18446744073709551615", Value::uint(18446744073709551615ull)},
      {"-1", Value::neg_int(-1)},
      {"-9223372036854775808", Value::neg_int(INT64_MIN)},
      {"-9223372036854775809", Value::floating(-9223372036854775809.0)},
      {"18446744073709551616", Value::floating(18446744073709551616.0)},
      {"30.0", Value::floating(30.0)},
      {"3e1", Value::floating(30.0)},
      {"1E-2", Value::floating(0.01)},
      {"1e-400", Value::floating(0.0)},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.text), c.expected) << c.text;

  const Value negative_zero = parsed("-0");
  ASSERT_EQ(negative_zero.kind(), Value::Kind::Float);
  EXPECT_TRUE(std::signbit(negative_zero.as_float()));
}

TEST(ParseValue, ObjectKeepsTheLastOfARepeatedKeyInKeyOrder) {
  const Value v = parsed(R"({"title":"a","b":[1,{"x":null}],"title":"second","a":true})");
  ASSERT_EQ(v.kind(), Value::Kind::Object);
  ASSERT_EQ(v.as_object().size(), 3u);
  EXPECT_EQ(v.as_object()[0].key, "a");
  EXPECT_EQ(v.as_object()[1].key, "b");
  EXPECT_EQ(v.as_object()[2].key, "title");
  EXPECT_EQ(*v.find("title"), Value::string("second"));
  EXPECT_EQ(v.find("b")->as_array()[1], Value::object({{"x", Value::null()}}));
}

TEST(ParseValue, AMemberOfAnotherKindIsNotFoundByItsKind) {
  const Value v = parsed(R"({"blob":"abc","revision":7,"exists":null,"nested":{"blob":1}})");
  struct Case {
    const char* key;
    Value::Kind kind;
    bool found;
  };
  const Case cases[] = {
      {"blob", Value::Kind::String, true},   {"blob", Value::Kind::UInt, false},
      {"revision", Value::Kind::UInt, true}, {"revision", Value::Kind::String, false},
      {"exists", Value::Kind::Null, true},   {"exists", Value::Kind::Bool, false},
      {"nested", Value::Kind::Object, true}, {"absent", Value::Kind::Null, false},
  };
  for (const Case& c : cases) {
    const Value* member = v.find(c.key, c.kind);
    EXPECT_EQ(member != nullptr, c.found) << c.key;
    if (member != nullptr) {
      EXPECT_EQ(member, v.find(c.key)) << c.key;
    }
  }
  EXPECT_EQ(v.find("nested")->find("blob", Value::Kind::String), nullptr);
  EXPECT_EQ(Value::string("blob").find("blob", Value::Kind::String), nullptr);
}

TEST(ParseValue, DecodesEscapesAndSurrogatePairs) {
  EXPECT_EQ(parsed(R"("\u00e9")"), parsed("\"\xC3\xA9\""));
  EXPECT_EQ(parsed(R"("\ud83d\ude00")"), Value::string("\xF0\x9F\x98\x80"));
  EXPECT_EQ(parsed(R"("\"\\\/\b\f\n\r\t")"), Value::string("\"\\/\b\f\n\r\t"));
  EXPECT_EQ(parsed(R"("a\u0000b")"), Value::string(std::string("a\0b", 3)));
  EXPECT_EQ(parsed(R"({"k\u0065y":1})").as_object()[0].key, "key");
}

TEST(DescribeFound, NamesEachKindOfValue) {
  struct Case {
    std::string text;
    std::string description;
  };
  const Case cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"5", "integer `5`"},
      {"-5", "integer `-5`"},
      {"6.0", "floating point `6.0`"},
      {"1.5", "floating point `1.5`"},
      {"3e1", "floating point `30.0`"},
      {"-0", "floating point `-0.0`"},
      {"0.1", "floating point `0.1`"},
      {"1e300", "floating point `1e+300`"},
      {"18446744073709551616", "floating point `18446744073709551616.0`"},
      {R"("a\"b\\c\nd\u0001")", R"(string "a\"b\\c\nd\u0001")"},
      {"\"caf\xC3\xA9\"", "string \"caf\xC3\xA9\""},
      // U+007F and U+0080 to U+009F are control characters as well; U+00A0 is not.
      {R"("\u007f\u0085\u009f\u00a0")", "string \"\\u007f\\u0085\\u009f\xC2\xA0\""},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe_found(parsed(c.text)), c.description) << c.text;
}

}  // namespace
}  // namespace qh::json
