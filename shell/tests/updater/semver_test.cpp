#include "shell/src/updater/semver.h"

#include <gtest/gtest.h>

namespace qh::shell {
namespace {

TEST(SemVer, ReadsTheThreeNumbersAndTheOptionalParts) {
  const auto v = parse_semver("10.2.0-rc.1+build.7");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 10u);
  EXPECT_EQ(v->minor, 2u);
  EXPECT_EQ(v->patch, 0u);
  EXPECT_EQ(v->pre_release, (std::vector<std::string>{"rc", "1"}));
  EXPECT_EQ(v->build, "build.7");
}

TEST(SemVer, RefusesWhatIsNotASemanticVersion) {
  for (const char* text :
       {"", "0.2", "0.2.0.1", "v0.3.0", "01.2.0", "0.2.0-", "0.2.0-rc..1", "0.2.0-01", "0.2.0+",
        "0.2.0-rc_1", " 0.3.0", "0.3.0 ", "18446744073709551616.0.0", "a.b.c", "0.-1.0"}) {
    EXPECT_FALSE(parse_semver(text)) << text;
  }
}

TEST(SemVer, OrdersByPrecedence) {
  // Each version is older than the next one.
  const char* ascending[] = {"0.1.9",
                             "0.2.0-alpha",
                             "0.2.0-alpha.1",
                             "0.2.0-alpha.beta",
                             "0.2.0-beta",
                             "0.2.0-beta.2",
                             "0.2.0-beta.11",
                             "0.2.0-rc.1",
                             "0.2.0",
                             "0.2.1",
                             "0.10.0",
                             "1.0.0",
                             "18446744073709551615.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    const auto older = parse_semver(ascending[i]);
    const auto newer = parse_semver(ascending[i + 1]);
    ASSERT_TRUE(older && newer) << ascending[i];
    EXPECT_EQ(compare(*older, *newer), std::strong_ordering::less) << ascending[i];
    EXPECT_EQ(compare(*newer, *older), std::strong_ordering::greater) << ascending[i];
  }
}

TEST(SemVer, IgnoresTheBuildPart) {
  const auto a = parse_semver("0.2.0+a");
  const auto b = parse_semver("0.2.0+b");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(compare(*a, *b), std::strong_ordering::equal);
}

}  // namespace
}  // namespace qh::shell
