#include "shell/src/gtk/context.h"

#include <gtest/gtest.h>

namespace qh::shell {
namespace {

TEST(SemanticVersion, ParsesOnlyThreeDecimalParts) {
  EXPECT_EQ(parse_semantic_version("0.2.0"), (SemanticVersion{0, 2, 0}));
  EXPECT_EQ(parse_semantic_version("10.20.30"), (SemanticVersion{10, 20, 30}));
  for (const char* bad :
       {"", "0.2", "0.2.0.1", "0.2.0-beta", "v0.2.0", "00.2.0", "0..0", "-1.0.0", "0.2.x"}) {
    EXPECT_FALSE(parse_semantic_version(bad)) << bad;
  }
}

}  // namespace
}  // namespace qh::shell
