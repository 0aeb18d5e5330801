#include "app/src/sync/token_seal.h"

#include <gtest/gtest.h>

#include "app/tests/sync/fake_key_stores.h"
#include "core/src/text/base64.h"
#include "harness/fake_random.h"

namespace qh::sync {
namespace {

using testing::CountingRandom;
using testing::key_filled_with;

std::vector<std::uint8_t> decoded_body(const std::string& sealed) {
  auto bytes = text::decode_base64(std::string_view(sealed).substr(kProtectedTokenMarker.size()));
  EXPECT_TRUE(bytes) << sealed;
  return bytes.value_or(std::vector<std::uint8_t>());
}

// The stored form, pinned by the XChaCha draft's published test vector (its appendix A.3): the
// marker, then the Base64 of the 24-byte nonce, the ciphertext and the tag, with the member's
// name as the associated data.
TEST(OpenToken, ReadsThePublishedVectorInTheStoredLayout) {
  constexpr std::string_view kNonceCiphertextTag =
      "QEFCQ0RFRkdISUpLTE1OT1BRUlNUVVZXvW0XnT6D1DuVdleUk8DpOVcqFwAlK/rMvtKQLCE5bLtzHH8bC0qmRAvzqC"
      "9O2n45rmTGcIxUwhbLlrcuEhO0Ui+Mm6QNtdlFsRtpuYLBu54/P6wrw2lIj3ayODVl0//5IflmTJdjfal2iBL2FcaL"
      "E7UuwIdZJMHHmHlH3q/YeArPSQ==";
  SessionKey key;
  for (std::size_t i = 0; i < key.bytes().size(); ++i) {
    key.bytes()[i] = static_cast<std::uint8_t>(0x80 + i);
  }
  const std::string member = "\x50\x51\x52\x53\xc0\xc1\xc2\xc3\xc4\xc5\xc6\xc7";
  const std::string stored = std::string(kProtectedTokenMarker) + std::string(kNonceCiphertextTag);
  EXPECT_EQ(open_token(key, member, stored),
            "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
            "future, sunscreen would be it.");
  EXPECT_FALSE(open_token(key, "access_token", stored));
}

TEST(SealToken, OpensToTheSameTokenUnderTheSameKeyAndMember) {
  const SessionKey key = key_filled_with(7);
  for (const std::string& token : {std::string("eyJhbGciOi.payload.sig"), std::string("ä€😀"),
                                   std::string(5000, 't'), std::string()}) {
    auto sealed = seal_token(key, "access_token", token, sys::system_random());
    ASSERT_TRUE(sealed);
    EXPECT_TRUE(is_protected_token(*sealed));
    EXPECT_EQ(open_token(key, "access_token", *sealed), token);
    // nonce, ciphertext of the same length as the token, tag
    EXPECT_EQ(decoded_body(*sealed).size(), 24 + token.size() + 16);
  }
}

TEST(SealToken, FreshNonceEveryTime) {
  const SessionKey key = key_filled_with(7);
  auto first = seal_token(key, "access_token", "same", sys::system_random());
  auto second = seal_token(key, "access_token", "same", sys::system_random());
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  const auto first_body = decoded_body(*first);
  const auto second_body = decoded_body(*second);
  EXPECT_NE(std::vector(first_body.begin(), first_body.begin() + 24),
            std::vector(second_body.begin(), second_body.begin() + 24));
}

TEST(SealToken, FailingRandomSourceSealsNothing) {
  CountingRandom random(0);  // every draw fails
  EXPECT_FALSE(seal_token(key_filled_with(7), "access_token", "token", random));
}

TEST(OpenToken, RefusesEverythingThatIsNotItsOwnSealedToken) {
  const SessionKey key = key_filled_with(7);
  const auto sealed_token = seal_token(key, "access_token", "secret", sys::system_random());
  ASSERT_TRUE(sealed_token);
  const std::string sealed = *sealed_token;
  std::string flipped = sealed;
  flipped[kProtectedTokenMarker.size() + 40] ^= 1;  // inside the ciphertext's Base64
  struct Case {
    const char* label;
    std::uint8_t key_byte;
    std::string member;
    std::string stored;
  };
  for (const auto& c : {
           Case{"other key", 8, "access_token", sealed},
           Case{"other member", 7, "refresh_token", sealed},
           Case{"flipped byte", 7, "access_token", flipped},
           Case{"cut short", 7, "access_token", sealed.substr(0, sealed.size() - 8)},
           Case{"no body", 7, "access_token", std::string(kProtectedTokenMarker)},
           Case{"not Base64", 7, "access_token", std::string(kProtectedTokenMarker) + "!!!!"},
           Case{"white space", 7, "access_token", sealed + " "},
           Case{"plain token", 7, "access_token", "secret"},
       }) {
    EXPECT_FALSE(open_token(key_filled_with(c.key_byte), c.member, c.stored)) << c.label;
  }
}

}  // namespace
}  // namespace qh::sync
