#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/src/model/item.h"
#include "core/src/totp/code.h"

namespace qh::totp {
namespace {

using vault::TotpAlgorithm;
using vault::TotpData;
using vault::VaultError;

// The RFC 6238 seeds as Base32: "1234567890" repeated to 20, 32 and 64 bytes.
constexpr const char* kSha1Seed = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
constexpr const char* kSha256Seed = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZA";
constexpr const char* kSha512Seed =
    "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3T"
    "QOJQGEZDGNA";

std::string code(const char* secret, std::uint64_t time, std::uint64_t period, std::uint32_t digits,
                 TotpAlgorithm algorithm) {
  const auto result = compute_totp(secret, time, period, digits, algorithm);
  EXPECT_TRUE(result.has_value()) << secret;
  return result.value_or("");
}

struct Rfc6238Vector {
  std::uint64_t time;
  const char* sha1;
  const char* sha256;
  const char* sha512;
};

TEST(ComputeTotp, GivesTheRfc6238Vectors) {
  const Rfc6238Vector vectors[] = {
      {59, "94287082", "46119246", "90693936"},
      {1111111109, "07081804", "68084774", "25091201"},
      {1111111111, "14050471", "67062674", "99943326"},
      {1234567890, "89005924", "91819424", "93441116"},
      {2000000000, "69279037", "90698825", "38618901"},
      {20000000000, "65353130", "77737706", "47863826"},
  };
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.time);
    EXPECT_EQ(code(kSha1Seed, v.time, 30, 8, TotpAlgorithm::Sha1), v.sha1);
    EXPECT_EQ(code(kSha256Seed, v.time, 30, 8, TotpAlgorithm::Sha256), v.sha256);
    EXPECT_EQ(code(kSha512Seed, v.time, 30, 8, TotpAlgorithm::Sha512), v.sha512);
  }
}

TEST(ComputeTotp, GivesTheRfc4226ValuesWhenTimeOverPeriodIsTheCounter) {
  const char* hotp[] = {"755224", "287082", "359152", "969429", "338314",
                        "254676", "287922", "162583", "399871", "520489"};
  for (std::uint64_t counter = 0; counter < 10; ++counter) {
    SCOPED_TRACE(counter);
    // Any second inside the period, and a period of 0 (which counts as 1), give the counter.
    EXPECT_EQ(code(kSha1Seed, counter * 30 + 29, 30, 6, TotpAlgorithm::Sha1), hotp[counter]);
    EXPECT_EQ(code(kSha1Seed, counter, 0, 6, TotpAlgorithm::Sha1), hotp[counter]);
  }
}

TEST(ComputeTotp, ClampsDigitsToSixToEight) {
  // At time 59 the truncated value is ...94287082.
  const struct {
    std::uint32_t digits;
    const char* expected;
  } cases[] = {{0, "287082"},
               {1, "287082"},
               {6, "287082"},
               {7, "4287082"},
               {8, "94287082"},
               {9, "94287082"},
               {4294967295u, "94287082"}};
  for (const auto& c : cases) {
    EXPECT_EQ(code(kSha1Seed, 59, 30, c.digits, TotpAlgorithm::Sha1), c.expected) << c.digits;
  }
}

TEST(ComputeTotp, LeftFillsWithZeros) {
  EXPECT_EQ(code(kSha1Seed, 1111111109, 30, 6, TotpAlgorithm::Sha1), "081804");
}

TEST(ComputeTotp, EmptySecretUsesTheEmptyKey) {
  // Reference values of HMAC under the empty key, computed with another HMAC implementation.
  EXPECT_EQ(code("", 0, 30, 6, TotpAlgorithm::Sha1), "328482");
  EXPECT_EQ(code(" \t\n", 1234567890, 30, 8, TotpAlgorithm::Sha256), "97997628");
  EXPECT_EQ(code("", 1234567890, 30, 8, TotpAlgorithm::Sha512), "35657167");
  // HMAC fills a short key with zero bytes, so five zero bytes ("AAAAAAAA") act the same.
  EXPECT_EQ(code("AAAAAAAA", 0, 30, 6, TotpAlgorithm::Sha1), "328482");
}

TEST(ComputeTotp, KeyLongerThanTheHashBlockIsHashedFirst) {
  // The bytes 0, 1, 2, ... as Base32: 100 bytes (beyond the 64-byte block of SHA-1 and SHA-256)
  // and 200 bytes (beyond the 128-byte block of SHA-512); references from another implementation.
  const char* bytes_100 =
      "AAAQEAYEAUDAOCAJBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYPSAIJCEMSCKJRHFAUSUKZMFUXC6MBRGIZTINJWG44D"
      "SOR3HQ6T4P2AIFBEGRCFIZDUQSKKJNGE2TSPKBIVEU2UKVLFOWCZLJNVYXK6L5QGCYTD";
  const char* bytes_200 =
      "AAAQEAYEAUDAOCAJBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYPSAIJCEMSCKJRHFAUSUKZMFUXC6MBRGIZTINJWG44D"
      "SOR3HQ6T4P2AIFBEGRCFIZDUQSKKJNGE2TSPKBIVEU2UKVLFOWCZLJNVYXK6L5QGCYTDMRSWMZ3INFVGW3DNNZXXA4LS"
      "ON2HK5TXPB4XU634PV7H7AEBQKBYJBMGQ6EITCULRSGY5D4QSGJJHFEVS2LZRGM2TOOJ3HU7UCQ2FI5EUWTKPKFJVKV2"
      "Z"
      "LNOV6YLDMVTWS23NN5YXG5LXPF5X274BQOCYPCMLRWH";
  EXPECT_EQ(code(bytes_100, 30, 30, 8, TotpAlgorithm::Sha1), "65695482");
  EXPECT_EQ(code(bytes_100, 30, 30, 8, TotpAlgorithm::Sha256), "59501496");
  EXPECT_EQ(code(bytes_200, 30, 30, 8, TotpAlgorithm::Sha512), "87518001");
}

TEST(ComputeTotp, RefusesASecretThatDoesNotDecode) {
  const auto result = compute_totp("GEZDGNBV=", 59, 30, 6, TotpAlgorithm::Sha1);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), VaultError::invalid_totp_secret());
  EXPECT_EQ(result.error().message(), "ungültiges TOTP-Secret");
}

TEST(SecondsRemaining, CountsDownToOneAndNeverReachesZero) {
  EXPECT_EQ(seconds_remaining_in_period(59, 30), 1u);
  EXPECT_EQ(seconds_remaining_in_period(60, 30), 30u);
  EXPECT_EQ(seconds_remaining_in_period(61, 30), 29u);
  EXPECT_EQ(seconds_remaining_in_period(0, 30), 30u);
  EXPECT_EQ(seconds_remaining_in_period(UINT64_MAX, UINT64_MAX), UINT64_MAX);
  for (std::uint64_t time : {0ull, 1ull, 59ull, 1234567890ull, 18446744073709551615ull}) {
    EXPECT_EQ(seconds_remaining_in_period(time, 0), 1u) << time;
  }
}

TEST(CodeAt, UsesTheEntrysSettingsAndLeavesThemUnchanged) {
  TotpData data;
  data.secret = "gezd gnbv gy3t qojq gezd gnbv gy3t qojq gezd gnbv gy3t qojq geza";
  data.algorithm = TotpAlgorithm::Sha256;
  data.digits = 9;
  data.period = 30;
  const TotpData before = data;
  EXPECT_EQ(code_at(data, 59), "46119246");
  EXPECT_EQ(data, before);

  // Second 119 of 60-second periods is counter 1.
  data.period = 60;
  data.digits = 6;
  data.algorithm = TotpAlgorithm::Sha1;
  data.secret = kSha1Seed;
  EXPECT_EQ(code_at(data, 119), "287082");

  data.secret = "not base32!";
  EXPECT_EQ(code_at(data, 59), std::unexpected(VaultError::invalid_totp_secret()));
}

}  // namespace
}  // namespace qh::totp
