#include "shell/src/permissions/glob.h"

#include <gtest/gtest.h>

namespace qh::shell {
namespace {

struct GlobCase {
  const char* pattern;
  const char* text;
  bool matches;
};

TEST(GlobMatch, MatchesStarsAndSingleCharacters) {
  const GlobCase cases[] = {
      {"main", "main", true},
      {"main", "main2", false},
      {"main", "mai", false},
      {"main", "", false},
      {"*", "", true},
      {"*", "anything", true},
      {"https://*", "https://example.org/a?b", true},
      {"https://*", "http://example.org", false},
      {"https://*", "https:/", false},
      {"mailto:*", "mailto:", true},
      {"m?in", "main", true},
      {"m?in", "min", false},
      {"*.html", "a/b/index.html", true},
      {"*a*b*c", "xxaxxbxxbxc", true},
      {"*a*b*c", "xxaxxbxxbx", false},
      {"a**", "a", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(glob_match(c.pattern, c.text), c.matches) << c.pattern << " vs " << c.text;
  }
}

}  // namespace
}  // namespace qh::shell
