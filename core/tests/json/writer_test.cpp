// The compact writer: string escaping and integers.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/src/json/parse.h"
#include "core/src/json/writer.h"
#include "core/tests/json/support.h"

namespace qh::json {
namespace {

std::string written_string(std::string_view s) {
  return testing::appended([&](std::string& out) { write_string(out, s); });
}

TEST(WriteString, EscapesExactlyQuoteBackslashAndControlCharacters) {
  struct Case {
    std::string raw;
    std::string json;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"\"", R"("\"")"},
      {"\\", R"("\\")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"\x01\x1f\x0b", R"("\u0001\u001f\u000b")"},
      {"/", R"("/")"},
      {"\x7f", "\"\x7f\""},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},
      {"a\"b\\c\nd\xC3\xA9", R"("a\"b\\c\nd)"
                             "\xC3\xA9\""},
  };
  for (const auto& c : cases) EXPECT_EQ(written_string(c.raw), c.json);
}

TEST(WriteString, ReadsBackUnchanged) {
  std::string every_byte_below_0x80;
  for (int c = 0; c < 0x80; ++c) every_byte_below_0x80 += static_cast<char>(c);
  const std::string samples[] = {every_byte_below_0x80, "\xF0\x9F\x98\x80\xE2\x82\xAC\xC3\xA9"};
  for (const auto& raw : samples) {
    auto read = parse_value(written_string(raw));
    ASSERT_TRUE(read.has_value()) << read.error().display();
    EXPECT_EQ(*read, Value::string(raw));
  }
}

TEST(WriteIntegers, AreDecimalWithoutPaddingOrSign) {
  struct Case {
    std::int64_t n;
    std::string json;
  };
  const Case signed_cases[] = {{0, "0"},
                               {-5, "-5"},
                               {1700000000, "1700000000"},
                               {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
                               {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"}};
  for (const auto& c : signed_cases) {
    std::string out;
    write_i64(out, c.n);
    EXPECT_EQ(out, c.json);
  }
  std::string out;
  write_u64(out, std::numeric_limits<std::uint64_t>::max());
  out += ',';
  write_u64(out, 0);
  out += ',';
  write_bool(out, true);
  out += ',';
  write_bool(out, false);
  out += ',';
  write_null(out);
  EXPECT_EQ(out, "18446744073709551615,0,true,false,null");
}

TEST(WriteContainers, ListsAndOptionals) {
  std::string out;
  const std::vector<std::string> none;
  const std::vector<std::string> two = {"a", "b"};
  auto write_text = [](std::string& o, const std::string& s) { write_string(o, s); };
  write_list(out, none, write_text);
  write_list(out, two, write_text);
  write_optional(out, std::optional<std::string>(), write_text);
  write_optional(out, std::optional<std::string>("x"), write_text);
  EXPECT_EQ(out, R"([]["a","b"]null"x")");
}

}  // namespace
}  // namespace qh::json
