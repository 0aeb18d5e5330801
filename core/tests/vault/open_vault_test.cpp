#include "core/src/vault/open_vault.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

#include "core/tests/vault/support.h"

namespace qh::vault {
namespace {

using testing::CountingRandom;
using testing::kSmallCosts;
using testing::make_small_vault;
using testing::parse_file;
using testing::read_fixture;
using testing::rewrite;

Item item(std::string id, std::string title, std::int64_t updated_at = 0) {
  Item it;
  it.id = std::move(id);
  it.title = std::move(title);
  it.updated_at = updated_at;
  return it;
}

// The content that the fixture generator seals into golden_items.qhaven.
VaultData golden_data() {
  VaultData data;
  Item bank = item("7d1b1e2a-0c6f-4b8e-9a51-3f2d6c9e8b10",
                   "Bank \"S\xC3\xBC"
                   "d\"",
                   1700000500);
  bank.kind = ItemKind::Login;
  bank.favorite = true;
  bank.folder = "Finanzen";
  bank.login = LoginData{
      "anna", "anna@example.org",     "p\\ss\n\tw\xC3\xB6rd/\x7f", "https://bank.example/login",
      "",     {{"PIN", "1234", true}}};
  bank.created_at = 1700000000;
  Item mail = item("x", "Mail");
  mail.kind = ItemKind::Totp;
  mail.totp = TotpData{"JBSWY3DPEHPK3PXP", "Mail", "a@b", TotpAlgorithm::Sha256, 8, 60};
  mail.note = "\x01 ctrl\x1f";
  mail.created_at = -5;
  Item card = item("", "Karte");
  card.kind = ItemKind::Card;
  card.note = "\xE6\x97\xA5\xE6\x9C\xAC";
  data.items = {bank, mail, card};
  data.folders = {"Finanzen", "Privat"};
  return data;
}

constexpr std::string_view kGoldenPassword = "correct horse battery staple";

// The one test with the costs of a real vault: create with a counting random source gives
// byte for byte the files that the fixture generator built with the libraries directly.
TEST(OpenVaultGolden, CreateAndToBytesGiveTheIndependentlyBuiltFiles) {
  CountingRandom random;
  auto vault = OpenVault::create(kGoldenPassword, random);
  ASSERT_TRUE(vault) << vault.error().message();
  EXPECT_EQ(vault->revision(), 0u);
  EXPECT_EQ(vault->costs(), (KdfParams{65536, 3, 4}));

  auto empty = vault->to_bytes(random);
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, read_fixture("golden_empty.qhaven"));
  EXPECT_EQ(empty->size(), 393u);
  const VaultFile file = parse_file(*empty);
  EXPECT_EQ(file.kdf.salt.size(), 24u);
  EXPECT_TRUE(file.kdf.salt.ends_with("=="));
  EXPECT_EQ(file.wrapped_key.nonce.size(), 32u);
  EXPECT_EQ(file.wrapped_key.ct.size(), 64u);
  EXPECT_EQ(file.vault.nonce.size(), 32u);
  EXPECT_EQ(file.vault.ct.size(), 56u);
  EXPECT_TRUE(file.vault.ct.ends_with("=") && !file.vault.ct.ends_with("=="));
  EXPECT_EQ(vault->revision(), 1u);

  vault->merge_from(golden_data());
  auto items = vault->to_bytes(random);
  ASSERT_TRUE(items);
  EXPECT_EQ(*items, read_fixture("golden_items.qhaven"));

  auto opened = OpenVault::unlock(*items, kGoldenPassword);
  ASSERT_TRUE(opened) << opened.error().message();
  EXPECT_EQ(opened->data(), golden_data());
  EXPECT_EQ(opened->revision(), 2u);
  EXPECT_EQ(opened->costs(), kDefaultKdfParams);
}

TEST(OpenVault, OpensWhatItWroteWithEverythingItNeedsToWriteAgain) {
  auto [vault, first] = make_small_vault("pw");
  EXPECT_EQ(vault.revision(), 1u);
  EXPECT_EQ(parse_file(first).revision, 1u);
  ASSERT_TRUE(vault.add_item(item("", "Eintrag"), 100));
  vault.merge_from({{}, {"Privat"}});
  auto bytes = vault.to_bytes();
  ASSERT_TRUE(bytes);

  auto opened = OpenVault::unlock(*bytes, "pw");
  ASSERT_TRUE(opened) << opened.error().message();
  EXPECT_EQ(opened->data(), vault.data());
  EXPECT_EQ(opened->revision(), 2u);
  EXPECT_EQ(opened->costs(), kSmallCosts);
  EXPECT_EQ(opened->salt(), vault.salt());
  EXPECT_EQ(opened->wrapped_key_nonce(), vault.wrapped_key_nonce());
  EXPECT_EQ(opened->wrapped_key_ct(), vault.wrapped_key_ct());
  EXPECT_EQ(opened->wrapped_key_ct().size(), 48u);
}

TEST(OpenVault, TheWrongPasswordIsWrongPasswordOrCorrupt) {
  auto [vault, bytes] = make_small_vault("richtig");
  for (std::string_view wrong : {"Richtig", "richtig ", ""}) {
    auto opened = OpenVault::unlock(bytes, wrong);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), VaultError::wrong_password_or_corrupt());
  }
}

TEST(OpenVault, TheEmptyPasswordIsAcceptedByTheCore) {
  auto [vault, bytes] = make_small_vault("");
  EXPECT_TRUE(OpenVault::unlock(bytes, ""));
  EXPECT_FALSE(OpenVault::unlock(bytes, " "));
}

TEST(OpenVault, ToBytesRaisesTheRevisionFromTheFile) {
  auto [vault, bytes] = make_small_vault("pw");
  const std::string at41 = rewrite(bytes, [](VaultFile& f) { f.revision = 41; });
  auto opened = OpenVault::unlock(at41, "pw");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->revision(), 41u);
  auto next = opened->to_bytes();
  ASSERT_TRUE(next);
  EXPECT_EQ(parse_file(*next).revision, 42u);
  EXPECT_EQ(opened->revision(), 42u);
}

TEST(OpenVault, EachSaveSealsThePayloadAnewAndKeepsTheHeader) {
  auto [vault, first] = make_small_vault("pw");
  auto second = vault.to_bytes();
  ASSERT_TRUE(second);
  const VaultFile a = parse_file(first);
  const VaultFile b = parse_file(*second);
  EXPECT_EQ(a.kdf, b.kdf);
  EXPECT_EQ(a.wrapped_key, b.wrapped_key);
  EXPECT_NE(a.vault.nonce, b.vault.nonce);
  EXPECT_NE(a.vault.ct, b.vault.ct);
  EXPECT_EQ(b.revision, a.revision + 1);
}

TEST(OpenVault, AFailedSaveLeavesTheRevisionRaisedAndNothingElseChanged) {
  CountingRandom random;
  auto vault = OpenVault::create("pw", kSmallCosts, random);
  ASSERT_TRUE(vault);
  ASSERT_TRUE(vault->add_item(item("a", "A"), 5, random));
  auto saved = vault->to_bytes(random);
  ASSERT_TRUE(saved);
  const VaultData before = vault->data();

  random.fail_from_now();
  auto failed = vault->to_bytes(random);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), VaultError::random_unavailable());
  EXPECT_EQ(vault->revision(), 2u);
  EXPECT_EQ(vault->data(), before);

  random.stop_failing();
  auto next = vault->to_bytes(random);
  ASSERT_TRUE(next);
  EXPECT_EQ(parse_file(*next).revision, 3u);
  auto opened = OpenVault::unlock(*next, "pw");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->data(), before);
}

TEST(OpenVault, CreateFailsWithRandomUnavailableAtEachDraw) {
  // The draws of create: salt, data key, nonce of the wrapped key.
  for (std::size_t fail_at = 0; fail_at < 3; ++fail_at) {
    CountingRandom random(fail_at);
    auto vault = OpenVault::create("pw", kSmallCosts, random);
    ASSERT_FALSE(vault) << fail_at;
    EXPECT_EQ(vault.error(), VaultError::random_unavailable());
    EXPECT_EQ(random.draws(), fail_at + 1);
  }
  CountingRandom random(3);
  EXPECT_TRUE(OpenVault::create("pw", kSmallCosts, random));
}

TEST(OpenVault, CreateReportsTheKeyDerivationsRefusal) {
  auto vault = OpenVault::create("pw", {7, 1, 1}, sys::system_random());
  ASSERT_FALSE(vault);
  EXPECT_EQ(vault.error().kind(), VaultError::Kind::Crypto);
}

TEST(OpenVault, ChangePasswordReKeysTheSameDataKey) {
  auto [vault, old_file] = make_small_vault("alt");
  ASSERT_TRUE(vault.add_item(item("a", "A"), 1));
  const Salt old_salt = vault.salt();
  const std::uint64_t revision = vault.revision();
  const VaultData data = vault.data();

  ASSERT_TRUE(vault.change_password("neu"));
  EXPECT_NE(vault.salt(), old_salt);
  EXPECT_EQ(vault.revision(), revision);
  EXPECT_EQ(vault.data(), data);
  EXPECT_EQ(vault.costs(), kSmallCosts);
  auto new_file = vault.to_bytes();
  ASSERT_TRUE(new_file);

  auto as_new = OpenVault::unlock(*new_file, "neu");
  ASSERT_TRUE(as_new);
  EXPECT_EQ(as_new->data(), data);
  EXPECT_EQ(OpenVault::unlock(*new_file, "alt").error(), VaultError::wrong_password_or_corrupt());

  // The old file's payload opens under the new header: the data key did not change.
  const Blob old_payload = parse_file(old_file).vault;
  const std::string mixed = rewrite(*new_file, [&](VaultFile& f) { f.vault = old_payload; });
  auto opened = OpenVault::unlock(mixed, "neu");
  ASSERT_TRUE(opened) << opened.error().message();
  EXPECT_TRUE(opened->data().items.empty());
}

TEST(OpenVault, AFailedChangeOfPasswordChangesNothing) {
  // The draws of change_password: the new salt, then the nonce of the wrapped key.
  for (std::size_t fail_at = 0; fail_at < 2; ++fail_at) {
    CountingRandom random;
    auto vault = OpenVault::create("alt", kSmallCosts, random);
    ASSERT_TRUE(vault);
    const Salt salt = vault->salt();
    const Nonce nonce = vault->wrapped_key_nonce();
    const auto ct = vault->wrapped_key_ct();

    CountingRandom failing(fail_at);
    auto changed = vault->change_password("neu", failing);
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error(), VaultError::random_unavailable());
    EXPECT_EQ(vault->salt(), salt);
    EXPECT_EQ(vault->wrapped_key_nonce(), nonce);
    EXPECT_EQ(vault->wrapped_key_ct(), ct);
    auto bytes = vault->to_bytes(random);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(OpenVault::unlock(*bytes, "alt"));
  }
}

// The costs of a file are kept, through a change of password too.
TEST(OpenVault, AFileWithOtherCostsOpensAndKeepsThem) {
  const KdfParams costs{131072, 4, 2};
  auto vault = OpenVault::create("pw", costs, sys::system_random());
  ASSERT_TRUE(vault);
  auto bytes = vault->to_bytes();
  ASSERT_TRUE(bytes);
  auto opened = OpenVault::unlock(*bytes, "pw");
  ASSERT_TRUE(opened) << opened.error().message();
  EXPECT_EQ(opened->costs(), costs);
  ASSERT_TRUE(opened->change_password("anders"));
  auto again = opened->to_bytes();
  ASSERT_TRUE(again);
  const VaultFile file = parse_file(*again);
  EXPECT_EQ((KdfParams{file.kdf.m_cost, file.kdf.t_cost, file.kdf.p_cost}), costs);
  EXPECT_TRUE(OpenVault::unlock(*again, "anders"));
}

// The data key of create with a counting source is the stream's bytes 16 to 47.
std::array<std::uint8_t, 32> counting_data_key() {
  std::array<std::uint8_t, 32> key;
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(16 + i);
  return key;
}

// Where the data key stands inside the object's bytes, or npos.
std::size_t find_key(const void* object, std::size_t size) {
  const auto key = counting_data_key();
  const auto* bytes = static_cast<const std::uint8_t*>(object);
  const auto* end = bytes + size;
  const auto* found = std::search(bytes, end, key.begin(), key.end());
  return found == end ? std::string::npos : static_cast<std::size_t>(found - bytes);
}

// The key exists in one vault only: nothing can copy it out.
static_assert(!std::is_copy_constructible_v<OpenVault> && !std::is_copy_assignable_v<OpenVault>);

TEST(OpenVaultRelease, TheDataKeyIsWipedWhenTheVaultIsReleased) {
  CountingRandom random;
  auto created = OpenVault::create("pw", kSmallCosts, random);
  ASSERT_TRUE(created);

  alignas(OpenVault) unsigned char storage[sizeof(OpenVault)];
  auto* vault = new (storage) OpenVault(std::move(*created));
  // Moving out wiped the key in the source.
  EXPECT_EQ(find_key(&*created, sizeof(OpenVault)), std::string::npos);
  const std::size_t at = find_key(storage, sizeof storage);
  ASSERT_NE(at, std::string::npos);

  vault->~OpenVault();
  for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(storage[at + i], 0) << i;
}

TEST(OpenVault, UnlockOfWhatIsNotAVaultFileIsSerialization) {
  for (std::string_view text : {"", "not json", "[1]", "{\"format\":\"quillhaven\"}"}) {
    auto opened = OpenVault::unlock(text, "pw");
    ASSERT_FALSE(opened) << text;
    EXPECT_EQ(opened.error().kind(), VaultError::Kind::Serialization) << text;
    EXPECT_EQ(opened.error().message().rfind("Serialisierungsfehler: ", 0), 0u);
  }
}

}  // namespace
}  // namespace qh::vault
