#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/src/totp/otpauth.h"

namespace qh::totp {
namespace {

using vault::TotpAlgorithm;
using vault::TotpData;
using vault::VaultError;

// A valid secret ("foobar"), as most cases need one.
#define S "MZXW6YTBOI"

struct Accepted {
  const char* uri;
  TotpData expected;
};

TotpData data(std::string issuer, std::string account, std::string secret = S,
              TotpAlgorithm algorithm = TotpAlgorithm::Sha1, std::uint32_t digits = 6,
              std::uint64_t period = 30) {
  return TotpData{
      std::move(secret), std::move(issuer), std::move(account), algorithm, digits, period};
}

TEST(ParseOtpauthUri, ReadsLabelAndQuery) {
  using enum TotpAlgorithm;
  const Accepted cases[] = {
      // The label: decoded, split at the first colon, both halves trimmed.
      {"otpauth://totp/ACME:alice?secret=" S, data("ACME", "alice")},
      {"otpauth://totp/ACME%20Co%3A%20alice?secret=" S, data("ACME Co", "alice")},
      {"otpauth://totp/ACME+Co:alice?secret=" S, data("ACME Co", "alice")},
      {"otpauth://totp/%20alice%E3%80%80?secret=" S, data("", "alice")},
      {"otpauth://totp/?secret=" S, data("", "")},
      {"otpauth://totp/A:B:C?secret=" S, data("A", "B:C")},
      {"otpauth://totp/%C2%A0A%09B%0A:%E2%80%A8?secret=" S, data("A\tB", "")},
      {"otpauth://totp/%FF:%C3?secret=" S, data("\uFFFD", "\uFFFD")},
      // The query: split before decoding; later "?" belong to it.
      {"otpauth://totp/L?secret=" S "&issuer=A?B", data("A?B", "L")},
      {"otpauth://totp/L?issuer=A%26B&secret=" S, data("A&B", "L")},
      {"otpauth://totp/L?issuer=A%3DB&secret=" S, data("A=B", "L")},
      {"otpauth://totp/L?issuer=a=b&secret=" S, data("a=b", "L")},
      // The issuer parameter replaces the label's issuer, untrimmed, also when empty.
      {"otpauth://totp/ACME:alice?issuer=Other&secret=" S, data("Other", "alice")},
      {"otpauth://totp/ACME:alice?secret=" S "&issuer=", data("", "alice")},
      {"otpauth://totp/ACME:alice?secret=" S "&issuer", data("", "alice")},
      {"otpauth://totp/ACME:alice?secret=" S "&issuer=%20X%20", data(" X ", "alice")},
      // Keys: ASCII letters lower-cased, never decoded; unknown keys ignored.
      {"otpauth://totp/L?SECRET=" S, data("", "L")},
      {"otpauth://totp/L?Secret=" S "&s%65cret=zz", data("", "L")},
      {"otpauth://totp/L?secret=" S "&ISSUER=X&Digits=8&PERIOD=60&AlGoRiThM=sha512&image=x",
       data("X", "L", S, Sha512, 8, 60)},
      {"otpauth://totp/L?secret=" S "&%20issuer=X&issuer%20=Y", data("", "L")},
      // The secret: decoded, white space removed everywhere, upper-cased.
      {"otpauth://totp/L?secret=mzxw%206ytb+oi", data("", "L")},
      {"otpauth://totp/L?secret=mzxw%E3%80%806ytb%09oi", data("", "L")},
      {"otpauth://totp/L?secret=AAAA&secret=" S, data("", "L")},
      // Digits: unsigned 32-bit with one optional "+", stored unclamped; the last one wins.
      {"otpauth://totp/L?secret=" S "&digits=8&digits=x", data("", "L")},
      {"otpauth://totp/L?secret=" S "&digits=%2B8", data("", "L", S, Sha1, 8)},
      {"otpauth://totp/L?secret=" S "&digits=+8", data("", "L")},
      {"otpauth://totp/L?secret=" S "&digits=%2B%2B8", data("", "L")},
      {"otpauth://totp/L?secret=" S "&digits=0", data("", "L", S, Sha1, 0)},
      {"otpauth://totp/L?secret=" S "&digits=10", data("", "L", S, Sha1, 10)},
      {"otpauth://totp/L?secret=" S "&digits=007", data("", "L", S, Sha1, 7)},
      {"otpauth://totp/L?secret=" S "&digits=4294967295", data("", "L", S, Sha1, 4294967295u)},
      {"otpauth://totp/L?secret=" S "&digits=4294967296", data("", "L")},
      {"otpauth://totp/L?secret=" S "&digits=8&digits", data("", "L")},
      {"otpauth://totp/L?secret=" S "&digits=8%20", data("", "L")},
      {"otpauth://totp/L?secret=" S "&digits=%2B", data("", "L")},
      {"otpauth://totp/L?secret=" S "&digits=%EF%BC%98", data("", "L")},  // full-width 8
      // Period: unsigned 64-bit the same way.
      {"otpauth://totp/L?secret=" S "&period=0", data("", "L", S, Sha1, 6, 0)},
      {"otpauth://totp/L?secret=" S "&period=-30", data("", "L")},
      {"otpauth://totp/L?secret=" S "&period=", data("", "L")},
      {"otpauth://totp/L?secret=" S "&period=18446744073709551615",
       data("", "L", S, Sha1, 6, 18446744073709551615ull)},
      {"otpauth://totp/L?secret=" S "&period=18446744073709551616", data("", "L")},
      {"otpauth://totp/L?secret=" S "&period=60&period=1e3", data("", "L")},
      // Algorithm: only SHA256 and SHA512, in any case; everything else is SHA-1.
      {"otpauth://totp/L?secret=" S "&algorithm=sha256", data("", "L", S, Sha256)},
      {"otpauth://totp/L?secret=" S "&algorithm=Sha512", data("", "L", S, Sha512)},
      {"otpauth://totp/L?secret=" S "&algorithm=SHA-512", data("", "L")},
      {"otpauth://totp/L?secret=" S "&algorithm=SHA384", data("", "L")},
      {"otpauth://totp/L?secret=" S "&algorithm=SHA1", data("", "L")},
      {"otpauth://totp/L?secret=" S "&algorithm=SHA256&algorithm=", data("", "L")},
      {"otpauth://totp/L?secret=" S "&algorithm=%20SHA256", data("", "L")},
      // Empty parameters are skipped.
      {"otpauth://totp/L?&&secret=" S "&", data("", "L")},
      {"otpauth://totp/L?&=x&secret=" S, data("", "L")},
  };
  for (const auto& c : cases) {
    const auto result = parse_otpauth_uri(c.uri);
    ASSERT_TRUE(result.has_value()) << c.uri;
    EXPECT_EQ(*result, c.expected) << c.uri;
  }
}

TEST(ParseOtpauthUri, RefusesWithInvalidTotpSecret) {
  const char* cases[] = {
      "otpauth://hotp/ACME:alice?secret=" S,
      "OTPAUTH://TOTP/ACME:alice?secret=" S,
      "otpauth://TOTP/ACME:alice?secret=" S,
      " otpauth://totp/ACME:alice?secret=" S,
      "otpauth://totp",
      "otpauth:/totp/?secret=" S,
      "",
      "otpauth://totp/ACME:alice",
      "otpauth://totp/ACME:alice?",
      "otpauth://totp/ACME:alice?issuer=ACME&digits=6",
      "otpauth://totp/ACME:alice?secret=",
      "otpauth://totp/ACME:alice?secret",
      "otpauth://totp/ACME:alice?secret=%20+%09",
      "otpauth://totp/ACME:alice?secret=" S "&secret=",
      "otpauth://totp/ACME:alice?secret=MZXW6===",
      "otpauth://totp/ACME:alice?secret=MZXW6%3D%3D%3D",
      "otpauth://totp/ACME:alice?secret=MZXW6YTB0I",
      "otpauth://totp/ACME:alice?secret=MZXW6YTBOIA",
      "otpauth://totp/ACME:alice?secret=%FF",
      "otpauth://totp/?secret=" S "%ZZ",
      "otpauth://totp/?secret" S,
  };
  for (const char* uri : cases) {
    const auto result = parse_otpauth_uri(uri);
    ASSERT_FALSE(result.has_value()) << uri;
    EXPECT_EQ(result.error(), VaultError::invalid_totp_secret()) << uri;
  }
}

TEST(ParseOtpauthUri, StoresTheSecretTextNotTheKey) {
  const auto result = parse_otpauth_uri("otpauth://totp/x?secret=gezd+gnbv%20gy3t+qojq");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->secret, "GEZDGNBVGY3TQOJQ");
}

TEST(ParseOtpauthUri, SurvivesHugeAndInvalidInput) {
  std::string uri = "otpauth://totp/";
  for (int i = 0; i < 100000; ++i) uri += "%C3\xFF:+%";
  uri += "?";
  for (int i = 0; i < 100000; ++i) uri += "&digits=9999999999&secret=mzxw6ytboi&x=\xE0\x80";
  const auto result = parse_otpauth_uri(uri);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->secret, S);
  EXPECT_EQ(result->digits, 6u);
  EXPECT_EQ(result->issuer, "\uFFFD\uFFFD");
}

#undef S

}  // namespace
}  // namespace qh::totp
