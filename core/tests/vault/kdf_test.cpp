#include "core/src/vault/kdf.h"

#include <argon2.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace qh::vault {
namespace {

constexpr std::array<std::uint8_t, 16> kSalt = {1, 2,  3,  4,  5,  6,  7,  8,
                                                9, 10, 11, 12, 13, 14, 15, 16};

std::string key_hex(const sys::SecretKey& key) {
  std::string out;
  for (std::uint8_t b : key.bytes()) {
    out += "0123456789abcdef"[b >> 4];
    out += "0123456789abcdef"[b & 15];
  }
  return out;
}

struct BadParams {
  KdfParams params;
  std::string_view named;  // what the text must mention
};

TEST(DeriveKey, RefusesParametersBelowTheArgon2BoundsInOrder) {
  const BadParams cases[] = {
      {{7, 1, 1}, "m_cost 7 is below the minimum of 8 KiB"},
      {{31, 1, 4}, "per lane (32 KiB for p_cost 4)"},
      {{7, 0, 0}, "m_cost 7"},  // memory is checked first
      {{64, 0, 1}, "t_cost 0 is below the minimum of 1"},
      {{64, 0, 0}, "t_cost 0"},  // passes before lanes
      {{64, 1, 0}, "p_cost 0 is below the minimum of 1"},
      {{0xFFFFFFFF, 1, 16'777'216}, "p_cost 16777216 is not below the limit of 16777216"},
  };
  for (const auto& c : cases) {
    auto key = derive_key("pw", kSalt, c.params);
    ASSERT_FALSE(key) << c.named;
    EXPECT_EQ(key.error().kind(), VaultError::Kind::Crypto);
    EXPECT_NE(key.error().detail().find(c.named), std::string::npos) << key.error().detail();
    EXPECT_EQ(key.error().message().rfind("Krypto-Fehler: ", 0), 0u);
  }
}

TEST(DeriveKey, AcceptsTheSmallestMemoryForItsLanes) {
  EXPECT_TRUE(derive_key("pw", kSalt, {32, 1, 4}));
}

TEST(DeriveKey, IsDeterministicAndDependsOnEveryInput) {
  const KdfParams base{64, 1, 1};
  auto reference = derive_key("pw", kSalt, base);
  ASSERT_TRUE(reference);
  auto again = derive_key("pw", kSalt, base);
  ASSERT_TRUE(again);
  EXPECT_EQ(key_hex(*again), key_hex(*reference));

  auto other_salt = kSalt;
  other_salt[15] ^= 1;
  const auto derived_hex = [](std::string_view password, const auto& salt, KdfParams params) {
    auto key = derive_key(password, salt, params);
    return key ? key_hex(*key) : "<" + key.error().message() + ">";
  };
  const std::string variants[] = {
      derived_hex("pw ", kSalt, base),  // no trimming
      derived_hex("", kSalt, base),     // the empty password is a password
      derived_hex("pw", other_salt, base),  derived_hex("pw", kSalt, {72, 1, 1}),
      derived_hex("pw", kSalt, {64, 2, 1}), derived_hex("pw", kSalt, {64, 1, 2}),
  };
  for (const auto& v : variants) EXPECT_NE(v, key_hex(*reference));
}

// The test vector of RFC 9106 (section 5.3) through the library that derive_key calls. It has a
// secret and associated data, which derive_key does not pass, so it goes through the library's
// general entry with the same type and version.
TEST(DeriveKey, TheLibraryGivesTheRfcTestVector) {
  std::vector<std::uint8_t> password(32, 0x01), salt(16, 0x02), secret(8, 0x03), ad(12, 0x04);
  std::array<std::uint8_t, 32> tag{};
  argon2_context context{};
  context.out = tag.data();
  context.outlen = tag.size();
  context.pwd = password.data();
  context.pwdlen = static_cast<std::uint32_t>(password.size());
  context.salt = salt.data();
  context.saltlen = static_cast<std::uint32_t>(salt.size());
  context.secret = secret.data();
  context.secretlen = static_cast<std::uint32_t>(secret.size());
  context.ad = ad.data();
  context.adlen = static_cast<std::uint32_t>(ad.size());
  context.t_cost = 3;
  context.m_cost = 32;
  context.lanes = 4;
  context.threads = 4;
  context.version = ARGON2_VERSION_13;
  ASSERT_EQ(argon2_ctx(&context, Argon2_id), ARGON2_OK);
  EXPECT_EQ(key_hex(sys::SecretKey(tag)),
            "0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659");
}

// derive_key with the costs of every new vault and with the test costs, on a password whose
// UTF-8 bytes are not ASCII. The keys were computed with an independent implementation of
// Argon2id (pure JavaScript, not libargon2).
TEST(DeriveKey, GivesTheKnownKeysOfAnIndependentImplementation) {
  constexpr std::array<std::uint8_t, 16> salt = {0x0b, 0x30, 0x55, 0x7a, 0x9f, 0xc4, 0xe9, 0x0e,
                                                 0x33, 0x58, 0x7d, 0xa2, 0xc7, 0xec, 0x11, 0x36};
  const std::string_view password = "Pässwört mit 🔑 und Leerzeichen";
  const struct {
    KdfParams params;
    std::string_view key;
  } cases[] = {
      {kDefaultKdfParams, "fdb3c9b429379db450cc0a5c4d878faa7d76d573102f489696300e08f4e01b15"},
      {{64, 1, 1}, "3e676709a6298cbd27885d840a7089d4ae926833e9a2647d5a8e1ca7efc52520"},
  };
  for (const auto& c : cases) {
    auto key = derive_key(password, salt, c.params);
    ASSERT_TRUE(key) << key.error().message();
    EXPECT_EQ(key_hex(*key), c.key) << c.params.m_cost;
  }
}

TEST(StoredKdfLimits, KeepTheCostsInUseAndRefuseBeyondTheBounds) {
  EXPECT_TRUE(check_stored_kdf_limits({65536, 3, 4}));
  EXPECT_TRUE(check_stored_kdf_limits({131072, 4, 2}));
  EXPECT_TRUE(check_stored_kdf_limits({1'048'576, 10, 16}));

  const BadParams cases[] = {
      {{1'048'577, 1, 1}, "m_cost 1048577 exceeds the maximum of 1048576 KiB"},
      // A hostile file's costs: without the bound, over a minute and 2 GiB to open.
      {{2'097'152, 64, 255}, "m_cost 2097152 exceeds the maximum of 1048576 KiB"},
      {{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, "m_cost 4294967295"},
      {{65536, 11, 4}, "t_cost 11 exceeds the maximum of 10"},
      {{65536, 3, 17}, "p_cost 17 exceeds the maximum of 16"},
  };
  for (const auto& c : cases) {
    auto checked = check_stored_kdf_limits(c.params);
    ASSERT_FALSE(checked) << c.named;
    EXPECT_EQ(checked.error().kind(), VaultError::Kind::Crypto);
    EXPECT_NE(checked.error().detail().find(c.named), std::string::npos)
        << checked.error().detail();
  }
}

}  // namespace
}  // namespace qh::vault
