#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/src/sync/authorization_url.h"
#include "app/src/sync/pkce.h"
#include "harness/fake_random.h"

namespace qh::sync {
namespace {

bool base64url_alphabet_only(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

TEST(Pkce, ChallengeOfTheKnownVerifier) {
  // The S256 example of RFC 7636, appendix B.
  EXPECT_EQ(code_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Pkce, VerifierFirstThenStateFromTheirOwnDraws) {
  testing::CountingRandom random;
  auto values = make_pkce_values(random);
  ASSERT_TRUE(values);
  EXPECT_EQ(random.sizes(), (std::vector<std::size_t>{48, 16}));
  EXPECT_EQ(values->verifier.size(), 64u);
  EXPECT_EQ(values->challenge.size(), 43u);
  EXPECT_EQ(values->state.size(), 22u);
  for (const std::string* text : {&values->verifier, &values->challenge, &values->state}) {
    EXPECT_TRUE(base64url_alphabet_only(*text)) << *text;
  }
  // Bytes 0..47 then 48..63: base64url of 0x00 0x01 0x02 is "AAEC".
  EXPECT_TRUE(values->verifier.starts_with("AAECAwQF"));
  EXPECT_TRUE(values->state.starts_with("MDEyMzQ1"));  // 0x30 0x31 0x32 ...
  EXPECT_EQ(values->challenge, code_challenge(values->verifier));
}

TEST(Pkce, AFailingRandomSourceGivesNoValues) {
  testing::CountingRandom random(0);  // every draw fails
  EXPECT_FALSE(make_pkce_values(random));
}

TEST(AuthorizationUrl, SevenParametersInTheirOrder) {
  EXPECT_EQ(authorization_url("https://account.example", "http://127.0.0.1:43117/callback",
                              "STATE_-", "CHALLENGE"),
            "https://account.example/authorize?response_type=code&client_id=quillhaven"
            "&redirect_uri=http%3A%2F%2F127.0.0.1%3A43117%2Fcallback&scope=openid%20profile"
            "&state=STATE_-&code_challenge=CHALLENGE&code_challenge_method=S256");
}

}  // namespace
}  // namespace qh::sync
