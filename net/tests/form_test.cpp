#include "net/src/form.h"

#include <gtest/gtest.h>

namespace qh::net {
namespace {

TEST(FormEncode, FieldsInTheGivenOrderJoinedByAmpersands) {
  const FormField fields[] = {
      {"grant_type", "refresh_token"}, {"refresh_token", "a+b/c="}, {"e mpty", ""}};
  EXPECT_EQ(form_encode(fields), "grant_type=refresh_token&refresh_token=a%2Bb%2Fc%3D&e+mpty=");
  EXPECT_EQ(form_encode({}), "");
}

}  // namespace
}  // namespace qh::net
