#include <gtest/gtest.h>

#include <string>

#include "core/src/text/white_space.h"

namespace qh::text {
namespace {

bool in_listed_set(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

TEST(IsWhiteSpace, IsExactlyTheWhiteSpaceProperty) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    ASSERT_EQ(is_white_space(c), in_listed_set(c)) << std::hex << static_cast<unsigned>(c);
  }
}

TEST(TrimWhiteSpace, RemovesOnlyAtBothEnds) {
  const struct {
    const char* text;
    const char* trimmed;
  } cases[] = {
      {"", ""},
      {" \t\n", ""},
      {"\u3000\u00A0a b\u2028", "a b"},
      {"\u200Ba\u200B", "\u200Ba\u200B"},  // zero-width space is not white space
      {"\x1F"
       "a",
       "\x1F"
       "a"},
      {"\xFF ", "\xFF"},
      {" \xE3\x80", "\xE3\x80"},  // a cut-off ideographic space is not white space
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
}

}  // namespace
}  // namespace qh::text
