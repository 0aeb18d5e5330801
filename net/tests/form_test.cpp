#include "net/src/form.h"

#include <gtest/gtest.h>

namespace qh::net {
namespace {

TEST(FormEncode, KeepsOnlyTheUnreservedSetAndWritesUpperCaseEscapes) {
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
    append_form_encoded(out, text);
    EXPECT_EQ(out, encoded) << text;
  }
}

TEST(FormEncode, FieldsInTheGivenOrderJoinedByAmpersands) {
  const FormField fields[] = {
      {"grant_type", "refresh_token"}, {"refresh_token", "a+b/c="}, {"e mpty", ""}};
  EXPECT_EQ(form_encode(fields), "grant_type=refresh_token&refresh_token=a%2Bb%2Fc%3D&e+mpty=");
  EXPECT_EQ(form_encode({}), "");
}

}  // namespace
}  // namespace qh::net
