#include "shell/src/updater/settings.h"

#include <gtest/gtest.h>

namespace qh::shell {
namespace {

TEST(UpdaterSettings, NamesWhatMakesTheSettingsUnusable) {
  const struct {
    const char* json;
    const char* error;
  } cases[] = {
      {"[]", "expected a JSON object"},
      {R"({"pubkey":"k"})", "`endpoints` is missing"},
      {R"({"endpoints":"https://h/latest.json","pubkey":"k"})",
       "`endpoints` must be a list of URLs"},
      {R"({"endpoints":[7],"pubkey":"k"})", "`endpoints` must be a list of URLs"},
      {R"({"endpoints":["http://h/latest.json"],"pubkey":"k"})",
       "the endpoint http://h/latest.json is not an https URL"},
      {R"({"endpoints":[],"pubkey":"k"})", "`endpoints` is empty"},
      {R"({"endpoints":["https://h/latest.json"]})", "`pubkey` must be a string"},
      {R"({"endpoints":["https://h/latest.json"],"pubkey":152})", "`pubkey` must be a string"},
      {R"({"endpoints":["https://h/latest.json"],"pubkey":"k"})",
       "`pubkey` must be the 152-character Base64 form"},
  };
  for (const auto& c : cases) {
    const auto settings = parse_updater_settings(c.json);
    ASSERT_FALSE(settings) << c.json;
    EXPECT_EQ(settings.error(), c.error) << c.json;
  }
}

}  // namespace
}  // namespace qh::shell
