// The typed values: integer ranges and kinds, booleans, strings and enum forms.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "core/src/json/record.h"
#include "core/src/json/values.h"

namespace qh::json {
namespace {

// Reads `text` as one document with `read(reader, out)`; gives the value or the error display.
template <class T, class Read>
std::string outcome(std::string_view text, Read read) {
  Reader r(text);
  T out{};
  auto done = read(r, out);
  if (done) done = r.finish();
  if (!done) return done.error().display();
  if constexpr (std::is_same_v<T, bool>) {
    return out ? "true" : "false";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return out;
  } else {
    return std::to_string(out);
  }
}

struct Case {
  std::string text;
  std::string outcome;
};

// One document read by each integer reader. A cell is the value read, or the start of the
// error, which goes on ", expected <reader> at line 1 column <column>".
struct IntegerCase {
  std::string text;
  int column;
  std::string u32, u64, i64;
};

std::string expected_outcome(const std::string& cell, std::string_view reader, int column) {
  if (!cell.starts_with("invalid ")) return cell;
  return cell + ", expected " + std::string(reader) + " at line 1 column " + std::to_string(column);
}

TEST(ReadIntegers, RangeAndKindsOfEachReader) {
  const std::string float_30 = "invalid type: floating point `30.0`";
  const IntegerCase cases[] = {
      {"0", 1, "0", "0", "0"},
      {"30", 2, "30", "30", "30"},
      {"4294967295", 10, "4294967295", "4294967295", "4294967295"},
      {"4294967296", 10, "invalid value: integer `4294967296`", "4294967296", "4294967296"},
      {"-6", 2, "invalid value: integer `-6`", "invalid value: integer `-6`", "-6"},
      {"9223372036854775807", 19, "invalid value: integer `9223372036854775807`",
       "9223372036854775807", "9223372036854775807"},
      {"9223372036854775808", 19, "invalid value: integer `9223372036854775808`",
       "9223372036854775808", "invalid value: integer `9223372036854775808`"},
      {"-9223372036854775808", 20, "invalid value: integer `-9223372036854775808`",
       "invalid value: integer `-9223372036854775808`", "-9223372036854775808"},
      {"18446744073709551615", 20, "invalid value: integer `18446744073709551615`",
       "18446744073709551615", "invalid value: integer `18446744073709551615`"},
      // Beyond 64 bits either way a number is a floating-point value.
      {"18446744073709551616", 20, "invalid type: floating point `18446744073709551616.0`",
       "invalid type: floating point `18446744073709551616.0`",
       "invalid type: floating point `18446744073709551616.0`"},
      {"-9223372036854775809", 20, "invalid type: floating point `-9223372036854775808.0`",
       "invalid type: floating point `-9223372036854775808.0`",
       "invalid type: floating point `-9223372036854775808.0`"},
      {"6.0", 3, "invalid type: floating point `6.0`", "invalid type: floating point `6.0`",
       "invalid type: floating point `6.0`"},
      {"1.5", 3, "invalid type: floating point `1.5`", "invalid type: floating point `1.5`",
       "invalid type: floating point `1.5`"},
      {"3e1", 3, float_30, float_30, float_30},
      {"30.0", 4, float_30, float_30, float_30},
      {"-0", 2, "invalid type: floating point `-0.0`", "invalid type: floating point `-0.0`",
       "invalid type: floating point `-0.0`"},
      {"\"6\"", 3, "invalid type: string \"6\"", "invalid type: string \"6\"",
       "invalid type: string \"6\""},
      {"null", 4, "invalid type: null", "invalid type: null", "invalid type: null"},
      {"true", 4, "invalid type: boolean `true`", "invalid type: boolean `true`",
       "invalid type: boolean `true`"},
      {"[6]", 1, "invalid type: sequence", "invalid type: sequence", "invalid type: sequence"},
      {"{}", 1, "invalid type: map", "invalid type: map", "invalid type: map"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome<std::uint32_t>(c.text, read_u32), expected_outcome(c.u32, "u32", c.column))
        << c.text;
    EXPECT_EQ(outcome<std::uint64_t>(c.text, read_u64), expected_outcome(c.u64, "u64", c.column))
        << c.text;
    EXPECT_EQ(outcome<std::int64_t>(c.text, read_i64), expected_outcome(c.i64, "i64", c.column))
        << c.text;
  }
}

TEST(ReadBoolAndString, AcceptOnlyTheirKind) {
  EXPECT_EQ(outcome<bool>("true", read_bool), "true");
  EXPECT_EQ(outcome<bool>(" false ", read_bool), "false");
  EXPECT_EQ(outcome<bool>("null", read_bool),
            "invalid type: null, expected a boolean at line 1 column 4");
  EXPECT_EQ(outcome<bool>("1", read_bool),
            "invalid type: integer `1`, expected a boolean at line 1 column 1");
  EXPECT_EQ(outcome<std::string>(R"("a\u00e9\ud83d\ude00")", read_string),
            "a\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(outcome<std::string>("false", read_string),
            "invalid type: boolean `false`, expected a string at line 1 column 5");
}

constexpr std::array<std::string_view, 3> kLevels = {"low", "mid", "high"};

std::string enum_outcome(std::string_view text) {
  auto read = [](Reader& r, std::size_t& out) -> std::expected<void, Error> {
    auto index = read_enum(r, kLevels);
    if (!index) return std::unexpected(index.error());
    out = *index;
    return {};
  };
  return outcome<std::size_t>(text, read);
}

TEST(ReadEnum, StringAndOneMemberObjectForms) {
  const Case cases[] = {
      {R"("low")", "0"},
      {R"("high")", "2"},
      {R"({"mid":null})", "1"},
      {R"( { "high" : null } )", "2"},
      {R"("Low")",
       "unknown variant `Low`, expected one of `low`, `mid`, `high` at line 1 column 5"},
      {R"({"Low":0})",
       "unknown variant `Low`, expected one of `low`, `mid`, `high` at line 1 column 6"},
      {R"({"low":0})", "invalid type: integer `0`, expected unit at line 1 column 8"},
      {R"({"low":{}})", "invalid type: map, expected unit at line 1 column 8"},
      {R"({"low":null,"mid":null})", "expected value at line 1 column 17"},
      {R"({})", "expected value at line 1 column 2"},
      {R"({5:null})", "key must be a string at line 1 column 2"},
      {"null", "expected value at line 1 column 1"},
      {"1", "expected value at line 1 column 1"},
      {R"(["low"])", "expected value at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(enum_outcome(c.text), c.outcome) << c.text;
}

}  // namespace
}  // namespace qh::json
