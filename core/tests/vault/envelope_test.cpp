#include "core/src/vault/envelope.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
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

std::vector<std::uint8_t> from_hex(std::string_view hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// The XChaCha20-Poly1305 test vector of the XChaCha draft (its appendix A.3): key 80..9f, nonce
// 40..57, this plaintext, and the associated data below.
constexpr std::string_view kVectorKey =
    "808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f";
constexpr std::string_view kVectorNonce = "404142434445464748494a4b4c4d4e4f5051525354555657";
constexpr std::string_view kVectorPlaintext =
    "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
    "future, sunscreen would be it.";
constexpr std::string_view kVectorAssociatedData = "50515253c0c1c2c3c4c5c6c7";
constexpr std::string_view kVectorCiphertext =
    "bd6d179d3e83d43b9576579493c0e939572a1700252bfaccbed2902c21396cbb731c7f1b0b4aa6440bf3a82f4eda"
    "7e39ae64c6708c54c216cb96b72e1213b4522f8c9ba40db5d945b11b69b982c1bb9e3f3fac2bc369488f76b23835"
    "65d3fff921f9664c97637da9768812f615c68b13b52e";
constexpr std::string_view kVectorTag = "c0875924c1c7987947deafd8780acf49";
// The vault seals without associated data: the same key, nonce and plaintext then give the
// same ciphertext under another tag, computed with an independent implementation of the cipher
// (pure JavaScript, not libsodium).
constexpr std::string_view kTagWithoutAssociatedData = "f7e62efbf45089db18f9c8a3f0e41e5f";

sys::SecretKey vector_key() {
  const auto bytes = from_hex(kVectorKey);
  std::array<std::uint8_t, 32> key{};
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return sys::SecretKey(key);
}

// The published vector through the library the vault seals with.
TEST(Seal, TheCipherGivesThePublishedTestVector) {
  ASSERT_GE(sodium_init(), 0);
  const auto key = from_hex(kVectorKey);
  const auto nonce = from_hex(kVectorNonce);
  const auto plaintext = bytes_of(kVectorPlaintext);
  const auto associated = from_hex(kVectorAssociatedData);
  std::vector<std::uint8_t> sealed(plaintext.size() + kTagBytes);
  unsigned long long written = 0;
  ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_encrypt(
                sealed.data(), &written, plaintext.data(), plaintext.size(), associated.data(),
                associated.size(), nullptr, nonce.data(), key.data()),
            0);
  auto expected = from_hex(kVectorCiphertext);
  const auto tag = from_hex(kVectorTag);
  expected.insert(expected.end(), tag.begin(), tag.end());
  EXPECT_EQ(sealed, expected);

  std::vector<std::uint8_t> opened(plaintext.size());
  ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_decrypt(
                opened.data(), &written, nullptr, expected.data(), expected.size(),
                associated.data(), associated.size(), nonce.data(), key.data()),
            0);
  EXPECT_EQ(opened, plaintext);
}

TEST(Seal, SealsAndUnsealsTheKnownAnswerWithoutAssociatedData) {
  auto expected = from_hex(kVectorCiphertext);
  const auto tag = from_hex(kTagWithoutAssociatedData);
  expected.insert(expected.end(), tag.begin(), tag.end());
  testing::ScriptedRandom nonce_source;
  nonce_source.queue(from_hex(kVectorNonce));

  const auto sealed = seal(vector_key(), bytes_of(kVectorPlaintext), nonce_source);
  ASSERT_TRUE(sealed);
  EXPECT_EQ(std::vector<std::uint8_t>(sealed->nonce.begin(), sealed->nonce.end()),
            from_hex(kVectorNonce));
  EXPECT_EQ(sealed->ciphertext, expected);

  const auto opened = unseal(vector_key(), from_hex(kVectorNonce), expected);
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, bytes_of(kVectorPlaintext));
  // The published tag is the one with associated data: the vault's unseal must refuse it.
  auto with_associated_tag = from_hex(kVectorCiphertext);
  const auto published_tag = from_hex(kVectorTag);
  with_associated_tag.insert(with_associated_tag.end(), published_tag.begin(), published_tag.end());
  EXPECT_FALSE(unseal(vector_key(), from_hex(kVectorNonce), with_associated_tag));
}

// The helper on the caller's buffers binds the associated data: the published vector exactly, and
// the same bytes refused under any other associated data.
TEST(SealInto, GivesAndOpensThePublishedVectorWithItsAssociatedData) {
  const auto nonce_bytes = from_hex(kVectorNonce);
  Nonce nonce{};
  std::copy(nonce_bytes.begin(), nonce_bytes.end(), nonce.begin());
  const auto plaintext = bytes_of(kVectorPlaintext);
  const auto associated = from_hex(kVectorAssociatedData);
  auto expected = from_hex(kVectorCiphertext);
  const auto tag = from_hex(kVectorTag);
  expected.insert(expected.end(), tag.begin(), tag.end());

  std::vector<std::uint8_t> sealed(plaintext.size() + kTagBytes);
  ASSERT_TRUE(seal_into(vector_key(), nonce, plaintext, associated, sealed));
  EXPECT_EQ(sealed, expected);

  std::vector<std::uint8_t> opened(plaintext.size());
  ASSERT_TRUE(unseal_into(vector_key(), nonce, expected, associated, opened));
  EXPECT_EQ(opened, plaintext);
  // The vector's associated data with one bit of its last byte flipped, and none at all.
  const auto other_associated = from_hex("50515253c0c1c2c3c4c5c6c6");
  for (const auto& refused : {other_associated, std::vector<std::uint8_t>()}) {
    EXPECT_FALSE(unseal_into(vector_key(), nonce, expected, refused, opened));
    EXPECT_NE(opened, plaintext);
  }

  // A buffer one byte short is refused, not overrun.
  std::vector<std::uint8_t> short_sealed(sealed.size() - 1);
  EXPECT_FALSE(seal_into(vector_key(), nonce, plaintext, associated, short_sealed));
  EXPECT_FALSE(unseal_into(vector_key(), nonce, expected, associated,
                           std::span(opened).first(opened.size() - 1)));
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
