#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/src/text/base64.h"
#include "core/src/vault/open_vault.h"
#include "core/tests/vault/support.h"

// The order in which unlock checks a file: each case breaks one field, often together with a
// later one, and expects the error of the earlier check.
namespace qh::vault {
namespace {

using testing::make_small_vault;
using testing::rewrite;

std::string base64_of_length(std::size_t n) {
  return text::encode_base64(std::vector<std::uint8_t>(n, 0x5A));
}

// The same Base64 field with its first byte changed.
std::string flipped(const std::string& text) {
  auto bytes = text::decode_base64(text);
  if (!bytes || bytes->empty()) throw std::runtime_error("cannot flip " + text);
  (*bytes)[0] ^= 0x01;
  return text::encode_base64(*bytes);
}

constexpr std::string_view kBadBase64 = "AAECAwQFBgcICQoLDA0ODw";  // "==" missing

struct Case {
  std::string_view what;
  std::function<void(VaultFile&)> change;
  VaultError expected;
  std::string_view password = "pw";
};

class UnlockOrder : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { file_ = new std::string(make_small_vault("pw").bytes); }
  static void TearDownTestSuite() { delete file_; }

  static void expect_all(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      auto opened = OpenVault::unlock(rewrite(*file_, c.change), c.password);
      ASSERT_FALSE(opened) << c.what;
      EXPECT_EQ(opened.error(), c.expected) << c.what << ": got " << opened.error().message();
    }
  }

  static std::string* file_;
};
std::string* UnlockOrder::file_ = nullptr;

const VaultError kBase64 = VaultError::encoding("base64");
const VaultError kCorrupt = VaultError::wrong_password_or_corrupt();

TEST_F(UnlockOrder, FormatAndVersionComeBeforeTheSalt) {
  expect_all({
      {"format case",
       [](VaultFile& f) {
         f.format = "Quillhaven";
         f.kdf.salt = kBadBase64;
       },
       VaultError::unsupported_format()},
      {"format blank", [](VaultFile& f) { f.format = "quillhaven "; },
       VaultError::unsupported_format()},
      {"format empty", [](VaultFile& f) { f.format = ""; }, VaultError::unsupported_format()},
      {"version 2",
       [](VaultFile& f) {
         f.version = 2;
         f.kdf.salt = kBadBase64;
       },
       VaultError::unsupported_format()},
      {"version 0",
       [](VaultFile& f) {
         f.version = 0;
         f.kdf.m_cost = 7;
       },
       VaultError::unsupported_format()},
  });
}

TEST_F(UnlockOrder, TheSaltComesBeforeTheKeyDerivation) {
  expect_all({
      {"salt not Base64",
       [](VaultFile& f) {
         f.kdf.salt = kBadBase64;
         f.kdf.m_cost = 7;
       },
       kBase64},
      {"salt with a line break", [](VaultFile& f) { f.kdf.salt = "AAECAwQFBgcI\nCQoLDA0ODw=="; },
       kBase64},
      {"salt with leftover bits", [](VaultFile& f) { f.kdf.salt = "AAECAwQFBgcICQoLDA0ODx=="; },
       kBase64},
      {"salt of 15 bytes",
       [](VaultFile& f) {
         f.kdf.salt = base64_of_length(15);
         f.kdf.m_cost = 7;
       },
       VaultError::encoding_expected_bytes(16)},
      {"salt of 17 bytes", [](VaultFile& f) { f.kdf.salt = base64_of_length(17); },
       VaultError::encoding_expected_bytes(16)},
  });
}

TEST_F(UnlockOrder, TheDerivationComesBeforeTheWrappedKey) {
  // Each also breaks the wrapped key's nonce, which is decoded only after the derivation.
  struct CostCase {
    std::string_view what;
    std::function<void(KdfHeader&)> costs;
  };
  const std::vector<CostCase> cases = {
      {"m_cost 7", [](KdfHeader& k) { k.m_cost = 7; }},
      {"t_cost 0", [](KdfHeader& k) { k.t_cost = 0; }},
      {"p_cost 0", [](KdfHeader& k) { k.p_cost = 0; }},
      {"m_cost above the bound", [](KdfHeader& k) { k.m_cost = 4294967295; }},
      {"t_cost above the bound", [](KdfHeader& k) { k.t_cost = 65; }},
      {"p_cost above the bound", [](KdfHeader& k) { k.p_cost = 256; }},
      // Argon2's own lower bounds are told before the bounds on stored costs.
      {"both kinds",
       [](KdfHeader& k) {
         k.m_cost = 7;
         k.t_cost = 100;
       }},
  };
  auto broken = [](const CostCase& c) {
    return rewrite(*file_, [&](VaultFile& f) {
      c.costs(f.kdf);
      f.wrapped_key.nonce = "!";
    });
  };
  for (const auto& c : cases) {
    auto opened = OpenVault::unlock(broken(c), "pw");
    ASSERT_FALSE(opened) << c.what;
    EXPECT_EQ(opened.error().kind(), VaultError::Kind::Crypto)
        << c.what << ": got " << opened.error().message();
  }
  auto both = OpenVault::unlock(broken(cases.back()), "pw");
  ASSERT_FALSE(both);
  EXPECT_NE(both.error().detail().find("m_cost 7"), std::string::npos);
}

TEST_F(UnlockOrder, TheWrappedKeysNonceIsCheckedBeforeAnyDecryption) {
  expect_all({
      {"nonce not Base64", [](VaultFile& f) { f.wrapped_key.nonce = "!!!!"; }, kBase64},
      {"nonce of 23 bytes", [](VaultFile& f) { f.wrapped_key.nonce = base64_of_length(23); },
       VaultError::encoding_expected_bytes(24)},
      {"nonce of 25 bytes, wrong password",
       [](VaultFile& f) { f.wrapped_key.nonce = base64_of_length(25); },
       VaultError::encoding_expected_bytes(24), "falsch"},
      {"nonce of 23 bytes before the ciphertext",
       [](VaultFile& f) {
         f.wrapped_key.nonce = base64_of_length(23);
         f.wrapped_key.ct = "!";
       },
       VaultError::encoding_expected_bytes(24)},
      {"ciphertext not Base64 before the payload",
       [](VaultFile& f) {
         f.wrapped_key.ct = "abc";
         f.vault.nonce = "!";
       },
       kBase64},
  });
}

TEST_F(UnlockOrder, TheUnwrapComesBeforeThePayload) {
  expect_all({
      {"wrong password, payload nonce broken", [](VaultFile& f) { f.vault.nonce = "!"; }, kCorrupt,
       "falsch"},
      {"wrapped ciphertext of 15 bytes",
       [](VaultFile& f) { f.wrapped_key.ct = base64_of_length(15); }, kCorrupt},
  });
}

TEST_F(UnlockOrder, ThePayloadsNonceFailsOnlyInTheUnseal) {
  expect_all({
      {"payload nonce not Base64", [](VaultFile& f) { f.vault.nonce = "a=b="; }, kBase64},
      {"payload nonce of 23 bytes", [](VaultFile& f) { f.vault.nonce = base64_of_length(23); },
       kCorrupt},
      {"payload nonce of 0 bytes", [](VaultFile& f) { f.vault.nonce = ""; }, kCorrupt},
      {"payload nonce of 23 bytes, ciphertext not Base64",
       [](VaultFile& f) {
         f.vault.nonce = base64_of_length(23);
         f.vault.ct = "x";
       },
       kBase64},
      {"payload ciphertext of 15 bytes", [](VaultFile& f) { f.vault.ct = base64_of_length(15); },
       kCorrupt},
  });
}

TEST_F(UnlockOrder, EveryFieldThatTheKeysDependOnIsCovered) {
  expect_all({
      {"salt", [](VaultFile& f) { f.kdf.salt = flipped(f.kdf.salt); }, kCorrupt},
      {"m_cost", [](VaultFile& f) { f.kdf.m_cost = 72; }, kCorrupt},
      {"t_cost", [](VaultFile& f) { f.kdf.t_cost = 2; }, kCorrupt},
      {"p_cost", [](VaultFile& f) { f.kdf.p_cost = 2; }, kCorrupt},
      {"wrapped nonce", [](VaultFile& f) { f.wrapped_key.nonce = flipped(f.wrapped_key.nonce); },
       kCorrupt},
      {"wrapped ciphertext", [](VaultFile& f) { f.wrapped_key.ct = flipped(f.wrapped_key.ct); },
       kCorrupt},
      {"payload nonce", [](VaultFile& f) { f.vault.nonce = flipped(f.vault.nonce); }, kCorrupt},
      {"payload ciphertext", [](VaultFile& f) { f.vault.ct = flipped(f.vault.ct); }, kCorrupt},
      {"payloads swapped for the wrapped key",
       [](VaultFile& f) { std::swap(f.vault, f.wrapped_key); }, kCorrupt},
  });
}

TEST_F(UnlockOrder, AlgoAndRevisionTakePartInNoCheck) {
  auto opened = OpenVault::unlock(rewrite(*file_,
                                          [](VaultFile& f) {
                                            f.kdf.algo = "bcrypt";
                                            f.revision = 9;
                                          }),
                                  "pw");
  ASSERT_TRUE(opened) << opened.error().message();
  EXPECT_EQ(opened->revision(), 9u);
}

}  // namespace
}  // namespace qh::vault
