#include "core/src/text/percent_encode.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace qh::text {
namespace {

TEST(PercentEncode, AUrlValueKeepsOnlyTheUnreserved) {
  EXPECT_EQ(percent_encode("Az09-._~ +/*ä", Kept::Unreserved), "Az09-._~%20%2B%2F%2A%C3%A4");
}

TEST(PercentEncode, AFormFieldKeepsItsOwnSetAndWritesUpperCaseEscapes) {
  const std::pair<const char*, const char*> cases[] = {
      {"AZaz09*-._", "AZaz09*-._"},
      {"a b", "a+b"},
      {"~!'()+&=%", "%7E%21%27%28%29%2B%26%3D%25"},
      {"http://127.0.0.1:43117/callback", "http%3A%2F%2F127.0.0.1%3A43117%2Fcallback"},
      {"\xE2\x82\xAC", "%E2%82%AC"},
      {"\n\x7F", "%0A%7F"},
      {"", ""},
  };
  for (const auto& [text, encoded] : cases) {
    std::string out;
    append_percent_encoded(out, text, Kept::FormField);
    EXPECT_EQ(out, encoded) << text;
  }
}

TEST(PercentEncode, AppendsAfterWhatTheTextAlreadyHolds) {
  std::string out = "name=";
  append_percent_encoded(out, "a b", Kept::FormField);
  append_percent_encoded(out, "&c d", Kept::Unreserved);
  EXPECT_EQ(out, "name=a+b%26c%20d");
}

}  // namespace
}  // namespace qh::text
