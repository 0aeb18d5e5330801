#include "app/src/lib/password_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/tests/lib/test_support.h"

namespace qh::app {
namespace {

using testing::CommandHarness;
using testing::ScriptedRandom;

std::vector<std::uint8_t> batch_of(std::vector<std::uint8_t> head, std::uint8_t fill) {
  head.resize(64, fill);
  return head;
}

TEST(PasswordGenerator, LengthIsClampedToSixUpToOneHundredTwentyEight) {
  const std::pair<std::uint64_t, std::size_t> cases[] = {
      {0, 6},     {1, 6},     {6, 6},      {7, 7},           {20, 20},
      {128, 128}, {129, 128}, {1000, 128}, {UINT64_MAX, 128}};
  for (auto [length, expected] : cases) {
    auto password = generate_random_password(length, true, true, true, sys::system_random());
    ASSERT_TRUE(password);
    EXPECT_EQ(password->size(), expected) << length;
  }
}

TEST(PasswordGenerator, OnlyTheChosenClassesAppear) {
  const std::string lower = "abcdefghijklmnopqrstuvwxyz";
  const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string digits = "0123456789";
  const std::string symbols = "!@#$%^&*()-_=+[]{}:;,.?";
  for (int options = 0; options < 8; ++options) {
    const bool u = options & 1, d = options & 2, s = options & 4;
    const std::string allowed = lower + (u ? upper : "") + (d ? digits : "") + (s ? symbols : "");
    std::string seen;
    for (int i = 0; i < 40; ++i) {
      auto password = generate_random_password(128, u, d, s, sys::system_random());
      ASSERT_TRUE(password);
      EXPECT_EQ(password->find_first_not_of(allowed), std::string::npos) << *password;
      seen += *password;
    }
    // 5120 draws from at most 85 characters: every one of them shows up.
    for (char c : allowed)
      EXPECT_NE(seen.find(c), std::string::npos) << c << " options " << options;
  }
}

TEST(PasswordGenerator, RejectionSamplingWithTheFullSet) {
  ScriptedRandom random;
  // 255 is skipped, 254 is position 84 ("?"), 0 is "a", 85 wraps to "a", 62 is the first symbol;
  // the second batch gives the eighth character.
  random.queue(batch_of({255, 254, 0, 85, 62, 26, 52, 61}, 255));
  random.queue(batch_of({}, 1));
  auto password = generate_random_password(8, true, true, true, random);
  ASSERT_TRUE(password);
  EXPECT_EQ(*password, "?aa!A09b");
  EXPECT_EQ(random.fills(), 2u);
}

TEST(PasswordGenerator, NoChosenClassIsForcedIn) {
  ScriptedRandom random;
  random.queue(batch_of({}, 0));
  auto password = generate_random_password(20, true, true, true, random);
  ASSERT_TRUE(password);
  EXPECT_EQ(*password, std::string(20, 'a'));
}

TEST(PasswordGenerator, RejectionSamplingWithLettersOnly) {
  ScriptedRandom random;
  random.queue(batch_of({234, 255, 233, 0, 26, 25, 51, 52}, 240));
  random.queue(batch_of({}, 240));
  random.queue(batch_of({1}, 240));
  auto password = generate_random_password(7, false, false, false, random);
  ASSERT_TRUE(password);
  EXPECT_EQ(*password, "zaazzab");
  EXPECT_EQ(random.fills(), 3u);
}

TEST(PasswordGenerator, AFailingSecondBatchGivesTheErrorNotAShortPassword) {
  ScriptedRandom random;
  random.queue(batch_of({0, 1, 2}, 255));
  random.fail_after(1);
  auto password = generate_random_password(20, true, true, true, random);
  ASSERT_FALSE(password);
  EXPECT_EQ(password.error(), "Zufallsquelle fehlt");
}

TEST(PasswordGenerator, ThroughTheDispatcher) {
  CommandHarness h;
  auto out = h.call("generate_password",
                    R"({"length":0,"uppercase":false,"digits":false,"symbols":false})");
  ASSERT_TRUE(out.ok) << out.json;
  ASSERT_EQ(out.json.size(), 8u);  // six letters between quotes
  EXPECT_TRUE(std::all_of(out.json.begin() + 1, out.json.end() - 1,
                          [](char c) { return c >= 'a' && c <= 'z'; }));
  h.random.fail_after(h.random.fills());
  EXPECT_EQ(
      h.call("generate_password", R"({"length":20,"uppercase":true,"digits":true,"symbols":true})")
          .rejection_text(),
      "Zufallsquelle fehlt");
}

}  // namespace
}  // namespace qh::app
