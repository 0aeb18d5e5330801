#include "core/src/sys/secret_key.h"

#include <gtest/gtest.h>

#include <array>
#include <new>
#include <type_traits>
#include <vector>

namespace qh::sys {
namespace {

std::array<std::uint8_t, 32> pattern() {
  std::array<std::uint8_t, 32> bytes;
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
  return bytes;
}

bool all_zero(std::span<const std::uint8_t> bytes) {
  for (auto b : bytes) {
    if (b != 0) return false;
  }
  return true;
}

static_assert(!std::is_copy_constructible_v<SecretKey> && !std::is_copy_assignable_v<SecretKey>);

TEST(SecretKey, MovingWipesTheSourceAndKeepsTheBytes) {
  SecretKey a(pattern());
  SecretKey b(std::move(a));
  EXPECT_TRUE(all_zero(a.bytes()));
  EXPECT_TRUE(std::equal(b.bytes().begin(), b.bytes().end(), pattern().begin()));

  SecretKey c;
  c = std::move(b);
  EXPECT_TRUE(all_zero(b.bytes()));
  EXPECT_TRUE(std::equal(c.bytes().begin(), c.bytes().end(), pattern().begin()));
}

TEST(SecretKey, DestructionWipesTheBytesInPlace) {
  alignas(SecretKey) unsigned char storage[sizeof(SecretKey)];
  auto* key = new (storage) SecretKey(pattern());
  ASSERT_FALSE(all_zero(std::span<const std::uint8_t>(storage, sizeof storage)));
  key->~SecretKey();
  EXPECT_TRUE(all_zero(std::span<const std::uint8_t>(storage, sizeof storage)));
}

TEST(SecretKey, AKeyOfAnyLengthMovesWholeAndLeavesNoBytesBehind) {
  using AnyLength = BasicSecretKey<std::dynamic_extent>;
  static_assert(!std::is_copy_constructible_v<AnyLength> && !std::is_copy_assignable_v<AnyLength>);
  const auto bytes = pattern();
  AnyLength a(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 10));
  AnyLength b(std::move(a));
  EXPECT_TRUE(a.bytes().empty());
  EXPECT_TRUE(std::equal(b.bytes().begin(), b.bytes().end(), bytes.begin(), bytes.begin() + 10));

  AnyLength c{std::span<const std::uint8_t>(bytes)};
  c = std::move(b);
  EXPECT_TRUE(b.bytes().empty());
  EXPECT_EQ(c.bytes().size(), 10u);
  c.wipe();
  EXPECT_TRUE(all_zero(c.bytes()));
}

TEST(WipeKey, ZeroesAllThirtyTwoBytes) {
  auto bytes = pattern();
  wipe_key(bytes);
  EXPECT_TRUE(all_zero(bytes));
}

}  // namespace
}  // namespace qh::sys
