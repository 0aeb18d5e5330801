#include "shell/src/updater/manifest.h"

#include <gtest/gtest.h>

namespace qh::shell {
namespace {

TEST(Manifest, TakesThisPlatformsEntryBeforeTheTopLevel) {
  const auto release = parse_manifest(R"({"version":"0.3.0","notes":"Neu","pub_date":"2026-12-01",
    "url":"https://h/top","signature":"top-sig",
    "platforms":{"windows-x86_64":{"url":"https://h/win","signature":"win-sig"},
                 "linux-x86_64":{"url":"https://h/linux","signature":"linux-sig"}}})");
  ASSERT_TRUE(release) << release.error();
  EXPECT_EQ(release->version, "0.3.0");
  EXPECT_EQ(release->notes, "Neu");
  EXPECT_EQ(release->pub_date, "2026-12-01");
  EXPECT_EQ(release->url, "https://h/linux");
  EXPECT_EQ(release->signature, "linux-sig");
}

TEST(Manifest, FallsBackToTheTopLevelPackage) {
  for (const char* text : {R"({"version":"0.3.0","url":"https://h/top","signature":"s"})",
                           R"({"version":"0.3.0","url":"https://h/top","signature":"s",
            "platforms":{"darwin-aarch64":{"url":"https://h/mac","signature":"m"}}})"}) {
    const auto release = parse_manifest(text);
    ASSERT_TRUE(release) << release.error();
    EXPECT_EQ(release->url, "https://h/top");
    EXPECT_EQ(release->signature, "s");
    EXPECT_EQ(release->notes, "");
  }
}

TEST(Manifest, RefusesAManifestItCannotUse) {
  const struct {
    const char* json;
    const char* error;
  } cases[] = {
      {"", "not JSON"},
      {"[1]", "not a JSON object"},
      {R"({"url":"https://h/a","signature":"s"})", "no `version`"},
      {R"({"version":"latest","url":"https://h/a","signature":"s"})", "not a semantic version"},
      {R"({"version":"0.3.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})",
       "has no package for linux-x86_64"},
      {R"({"version":"0.3.0","platforms":{"linux-x86_64":{"url":"https://h/a"}}})",
       "entry for linux-x86_64 has no `signature`"},
      {R"({"version":"0.3.0","signature":"s"})", "no `url`"},
      {R"({"version":"0.3.0","url":7,"signature":"s"})", "it has no `url`"},
      {R"({"version":"0.3.0","url":"","signature":"s"})", "it has no `url`"},
      {R"({"version":"0.3.0","platforms":[],"url":"u","signature":"s"})", "not an object"},
      {R"({"version":"0.3.0","notes":5,"url":"u","signature":"s"})", "`notes` is not a string"},
  };
  for (const auto& c : cases) {
    const auto release = parse_manifest(c.json);
    ASSERT_FALSE(release) << c.json;
    EXPECT_NE(release.error().find(c.error), std::string::npos) << release.error();
  }
}

}  // namespace
}  // namespace qh::shell
