// Syntax faults of JSON text: their texts and the line and column where reading stopped.
#include <gtest/gtest.h>

#include <string>

#include "core/src/json/parse.h"

namespace qh::json {
namespace {

struct SyntaxCase {
  std::string text;
  std::string display;  // the message with its position
};

class SyntaxFault : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(SyntaxFault, IsReportedWithItsTextAndPosition) {
  auto parsed = parse_value(GetParam().text);
  ASSERT_FALSE(parsed.has_value()) << "accepted: " << GetParam().text;
  EXPECT_TRUE(parsed.error().has_position());
  EXPECT_EQ(parsed.error().display(), GetParam().display);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SyntaxFault,
    ::testing::Values(
        SyntaxCase{"", "EOF while parsing a value at line 1 column 0"},
        SyntaxCase{"   \n  ", "EOF while parsing a value at line 2 column 2"},
        SyntaxCase{"1 2", "trailing characters at line 1 column 3"},
        SyntaxCase{"{}\n x", "trailing characters at line 2 column 2"},
        SyntaxCase{"[1,]", "trailing comma at line 1 column 4"},
        SyntaxCase{"{\"a\":1,}", "trailing comma at line 1 column 8"},
        SyntaxCase{"{1:2}", "key must be a string at line 1 column 2"},
        SyntaxCase{"{\"a\":1,2:3}", "key must be a string at line 1 column 8"},
        SyntaxCase{"x", "expected value at line 1 column 1"},
        SyntaxCase{"[1,x]", "expected value at line 1 column 4"},
        SyntaxCase{"[,1]", "expected value at line 1 column 2"},
        SyntaxCase{"+1", "expected value at line 1 column 1"},
        SyntaxCase{"[1", "EOF while parsing a list at line 1 column 2"},
        SyntaxCase{"[1,", "EOF while parsing a list at line 1 column 3"},
        SyntaxCase{"[1 2]", "expected `,` or `]` at line 1 column 4"},
        SyntaxCase{"{", "EOF while parsing an object at line 1 column 1"},
        SyntaxCase{"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        SyntaxCase{"{\"a\" 1}", "expected `:` at line 1 column 6"},
        SyntaxCase{"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        SyntaxCase{"{\"a\":}", "expected value at line 1 column 6"},
        SyntaxCase{"\"abc", "EOF while parsing a string at line 1 column 4"},
        SyntaxCase{"\"a\\x\"", "invalid escape at line 1 column 4"},
        SyntaxCase{"\"\\u12G4\"", "invalid escape at line 1 column 6"},
        SyntaxCase{"\"a\tb\"",
                   "control character (\\u0000-\\u001F) found while parsing a string "
                   "at line 1 column 3"},
        SyntaxCase{"\"a\nb\"",
                   "control character (\\u0000-\\u001F) found while parsing a string "
                   "at line 1 column 3"},
        SyntaxCase{"\"\\uDC00\"", "invalid unicode code point at line 1 column 7"},
        SyntaxCase{"\"\\uD800\"", "lone leading surrogate in hex escape at line 1 column 7"},
        // Cut off after the leading surrogate: the text ends, nothing is lone yet.
        SyntaxCase{"\"\\uD800", "EOF while parsing a string at line 1 column 7"},
        SyntaxCase{"\"\\uD800\\", "EOF while parsing a string at line 1 column 8"},
        SyntaxCase{"\"\\uD800\\u00", "EOF while parsing a string at line 1 column 11"},
        SyntaxCase{"\"\\uD800\\u0041\"",
                   "lone leading surrogate in hex escape at line 1 column 13"},
        SyntaxCase{"\"\xC3(\"", "invalid UTF-8 in string at line 1 column 2"},
        SyntaxCase{"\"\xC0\xAF\"", "invalid UTF-8 in string at line 1 column 2"},      // overlong
        SyntaxCase{"\"\xED\xA0\x80\"", "invalid UTF-8 in string at line 1 column 2"},  // surrogate
        SyntaxCase{"\"\xF4\x90\x80\x80\"",
                   "invalid UTF-8 in string at line 1 column 2"},  // > U+10FFFF
        SyntaxCase{"\"\xFF\"", "invalid UTF-8 in string at line 1 column 2"},
        SyntaxCase{"\"\xE2\x82", "EOF while parsing a string at line 1 column 3"},
        SyntaxCase{"-", "EOF while parsing a value at line 1 column 1"},
        SyntaxCase{"-a", "invalid number at line 1 column 2"},
        SyntaxCase{"1.", "EOF while parsing a value at line 1 column 2"},
        SyntaxCase{"1.e5", "invalid number at line 1 column 3"},
        SyntaxCase{"1e", "EOF while parsing a value at line 1 column 2"},
        SyntaxCase{"1e+", "EOF while parsing a value at line 1 column 3"},
        SyntaxCase{"[-", "EOF while parsing a value at line 1 column 2"},
        SyntaxCase{"01", "trailing characters at line 1 column 2"},
        SyntaxCase{"1e400", "number out of range at line 1 column 5"},
        SyntaxCase{"nul", "EOF while parsing a value at line 1 column 3"},
        SyntaxCase{"nulL", "expected `null` at line 1 column 4"},
        SyntaxCase{"tru", "EOF while parsing a value at line 1 column 3"},
        SyntaxCase{"trUe", "expected `true` at line 1 column 3"},
        SyntaxCase{"fals3", "expected `false` at line 1 column 5"},
        SyntaxCase{"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        SyntaxCase{"{\"a\":1}\r\n\r\n[", "trailing characters at line 3 column 1"}));

TEST(Nesting, AllowsExactlyTheLimit) {
  const std::size_t limit = 128;
  const std::string deepest = std::string(limit, '[') + std::string(limit, ']');
  EXPECT_TRUE(parse_value(deepest).has_value());

  const std::string too_deep = std::string(limit + 1, '[') + std::string(limit + 1, ']');
  auto parsed = parse_value(too_deep);
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error().message(), "recursion limit exceeded");
  EXPECT_EQ(parsed.error().column(), limit + 1);
}

TEST(Nesting, HugeDepthFailsWithoutExhaustingTheStack) {
  const std::string text(1'000'000, '{');
  auto parsed = parse_value(text);
  ASSERT_FALSE(parsed.has_value());
  // The object's first key position holds '{', which is no key.
  EXPECT_EQ(parsed.error().message(), "key must be a string");

  const std::string arrays(1'000'000, '[');
  parsed = parse_value(arrays);
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error().message(), "recursion limit exceeded");
}

TEST(Position, CountsBytesNotCharacters) {
  // "é" is two bytes; the column counts both.
  auto parsed = parse_value("[\"\xC3\xA9\" x]");
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error().display(), "expected `,` or `]` at line 1 column 7");
}

TEST(WhiteSpace, OnlyTheFourJsonBytesCount) {
  EXPECT_TRUE(parse_value(" \t\r\n[ 1 ,\t2 ]\n  ").has_value());
  EXPECT_FALSE(parse_value("\v[]").has_value());
  EXPECT_FALSE(parse_value("[]\f").has_value());
  EXPECT_FALSE(parse_value("\xC2\xA0[]").has_value());  // no-break space
}

}  // namespace
}  // namespace qh::json
