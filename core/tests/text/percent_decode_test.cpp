#include "core/src/text/percent_decode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qh::text {
namespace {

TEST(PercentDecode, EscapesAreDecodedOnceAndStraysAndPlusDependOnTheCaller) {
  using namespace std::string_literals;
  struct Case {
    const char* text;
    std::optional<std::string> strict;  // nothing: malformed
    std::string keeping_strays;
    std::string plus_as_space;  // strays kept as well
  };
  const Case cases[] = {
      {"/index.html", "/index.html", "/index.html", "/index.html"},
      {"/a%20b%2Fc", "/a b/c", "/a b/c", "/a b/c"},
      {"%4a%4A", "JJ", "JJ", "JJ"},
      {"/module%252Ejs", "/module%2Ejs", "/module%2Ejs", "/module%2Ejs"},
      {"/a%00b", "/a\0b"s, "/a\0b"s, "/a\0b"s},
      {"/%ff", "/\xff", "/\xff", "/\xff"},
      {"/%zz", std::nullopt, "/%zz", "/%zz"},
      {"/50%", std::nullopt, "/50%", "/50%"},
      {"/%4", std::nullopt, "/%4", "/%4"},
      {"%g1%41", std::nullopt, "%g1A", "%g1A"},
      {"a+b", "a+b", "a+b", "a b"},
      {"%2B+%2b", "+++", "+++", "+ +"},
      {"++%+", std::nullopt, "++%+", "  % "},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(percent_decode(c.text), c.strict) << c.text;
    EXPECT_EQ(percent_decode_keeping_strays(c.text), c.keeping_strays) << c.text;
    EXPECT_EQ(percent_decode_keeping_strays(c.text, Plus::Space), c.plus_as_space) << c.text;
  }
}

}  // namespace
}  // namespace qh::text
