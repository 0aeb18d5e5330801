#include "core/src/vault/envelope.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "core/tests/vault/support.h"

namespace qh::vault {
namespace {

using testing::CountingRandom;

sys::SecretKey key_of(std::uint8_t fill) {
  std::array<std::uint8_t, 32> bytes;
  bytes.fill(fill);
  return sys::SecretKey(bytes);
}

std::vector<std::uint8_t> bytes_of(std::string_view s) {
  return {s.begin(), s.end()};
}

TEST(Seal, RoundTripsUnderTheNonceDrawnFromTheSource) {
  CountingRandom random;
  const auto key = key_of(7);
  auto sealed = seal(key, bytes_of("geheim"), random);
  ASSERT_TRUE(sealed);
  EXPECT_EQ(sealed->ciphertext.size(), 6u + kTagBytes);
  for (std::size_t i = 0; i < kNonceBytes; ++i) EXPECT_EQ(sealed->nonce[i], i);

  auto opened = unseal(key, sealed->nonce, sealed->ciphertext);
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, bytes_of("geheim"));
}

TEST(Seal, TheEmptyPlaintextSealsToTheTagAlone) {
  const auto key = key_of(1);
  auto sealed = seal(key, {});
  ASSERT_TRUE(sealed);
  EXPECT_EQ(sealed->ciphertext.size(), kTagBytes);
  auto opened = unseal(key, sealed->nonce, sealed->ciphertext);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(opened->empty());
}

TEST(Seal, EverySealDrawsItsOwnNonce) {
  const auto key = key_of(2);
  auto a = seal(key, bytes_of("same"));
  auto b = seal(key, bytes_of("same"));
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->nonce, b->nonce);
  EXPECT_NE(a->ciphertext, b->ciphertext);
}

TEST(Seal, FailsWithRandomUnavailableWhenNoNonceCanBeDrawn) {
  CountingRandom random(0);
  auto sealed = seal(key_of(3), bytes_of("x"), random);
  ASSERT_FALSE(sealed);
  EXPECT_EQ(sealed.error(), VaultError::random_unavailable());
}

TEST(Unseal, AnyChangeOrWrongKeyIsWrongPasswordOrCorrupt) {
  constexpr std::uint8_t kRight = 4;
  auto sealed = seal(key_of(kRight), bytes_of("payload"));
  ASSERT_TRUE(sealed);
  const std::vector<std::uint8_t> nonce(sealed->nonce.begin(), sealed->nonce.end());

  struct Case {
    std::string_view what;
    std::uint8_t key_fill;
    std::vector<std::uint8_t> nonce;
    std::vector<std::uint8_t> ciphertext;
  };
  std::vector<Case> cases;
  cases.push_back({"wrong key", kRight + 1, nonce, sealed->ciphertext});
  auto flipped_ct = sealed->ciphertext;
  flipped_ct[0] ^= 0x01;
  cases.push_back({"changed ciphertext", kRight, nonce, flipped_ct});
  auto flipped_tag = sealed->ciphertext;
  flipped_tag.back() ^= 0x80;
  cases.push_back({"changed tag", kRight, nonce, flipped_tag});
  auto flipped_nonce = nonce;
  flipped_nonce[23] ^= 0x01;
  cases.push_back({"changed nonce", kRight, flipped_nonce, sealed->ciphertext});
  cases.push_back({"12-byte nonce", kRight,
                   std::vector<std::uint8_t>(nonce.begin(), nonce.begin() + 12),
                   sealed->ciphertext});
  cases.push_back({"25-byte nonce", kRight,
                   [&] {
                     auto n = nonce;
                     n.push_back(0);
                     return n;
                   }(),
                   sealed->ciphertext});
  cases.push_back({"15-byte ciphertext", kRight, nonce, std::vector<std::uint8_t>(15, 0)});
  cases.push_back(
      {"cut ciphertext", kRight, nonce,
       std::vector<std::uint8_t>(sealed->ciphertext.begin(), sealed->ciphertext.end() - 1)});
  for (const auto& c : cases) {
    auto opened = unseal(key_of(c.key_fill), c.nonce, c.ciphertext);
    ASSERT_FALSE(opened) << c.what;
    EXPECT_EQ(opened.error(), VaultError::wrong_password_or_corrupt()) << c.what;
  }
}

}  // namespace
}  // namespace qh::vault
