// Writing a parsed value back as compact JSON.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/src/json/parse.h"
#include "core/src/json/value_writer.h"
#include "core/tests/json/support.h"

namespace qh::json {
namespace {

using testing::parsed;

std::string written(const Value& v) {
  return testing::appended([&](std::string& out) { write_value(out, v); });
}

TEST(WriteValue, IsCompactAndReadsBackEqual) {
  struct Case {
    std::string text;
    std::string compact;
  };
  const Case cases[] = {
      {" null ", "null"},
      {"[true, false]", "[true,false]"},
      {"0", "0"},
      {"18446744073709551615", "18446744073709551615"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"2.50", "2.5"},
      {"0.1", "0.1"},
      {"-1.5E-3", "-0.0015"},
      {"1e2", "100.0"},
      {"30.0", "30.0"},
      {"-0", "-0.0"},
      {"1e-400", "0.0"},
      {"18446744073709551616", "18446744073709551616.0"},
      {"-9223372036854775809", "-9223372036854775808.0"},
      {"1e300", "1e+300"},
      {"4.9e-324", "5e-324"},
      {"1.7976931348623157e308", "1.7976931348623157e+308"},
      {R"( "a\"b\\c\/\u00e9\ud83d\ude00\n\u0001" )",
       "\"a\\\"b\\\\c/\xC3\xA9\xF0\x9F\x98\x80\\n\\u0001\""},
      {"[ [ ] , { } , [ { } ] ]", "[[],{},[{}]]"},
      {R"( { "title" : "a", "b" : [1, -2, {"y": null, "x": 0.5}], "title": "z", "a" : {} } )",
       R"({"a":{},"b":[1,-2,{"x":0.5,"y":null}],"title":"z"})"},
  };
  for (const auto& c : cases) {
    const Value value = parsed(c.text);
    const std::string compact = written(value);
    EXPECT_EQ(compact, c.compact) << c.text;
    EXPECT_EQ(parsed(compact), value) << c.text;  // kinds included: a float stays a float
  }
  EXPECT_TRUE(std::signbit(parsed(written(parsed("-0"))).as_float()));
}

TEST(WriteValue, ShortestFormsReadBackToTheSameDouble) {
  for (const double x : {0.1 + 0.2, 1.0 / 3.0, 123456.789, 9007199254740993.0,
                         2.2250738585072014e-308, -6.02214076e23}) {
    const Value back = parsed(written(Value::floating(x)));
    ASSERT_EQ(back.kind(), Value::Kind::Float) << x;
    EXPECT_EQ(back.as_float(), x);
  }
}

TEST(WriteValue, NonFiniteFloatsBecomeNull) {
  EXPECT_EQ(written(Value::floating(std::numeric_limits<double>::infinity())), "null");
  EXPECT_EQ(written(Value::array({Value::floating(std::nan(""))})), "[null]");
}

}  // namespace
}  // namespace qh::json
