#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "app/tests/lib/test_support.h"

namespace qh::app {
namespace {

using testing::CommandHarness;
using testing::file_revision;
using testing::kMasterPasswordArgs;
using testing::read_file;

unsigned mode_of(const std::filesystem::path& path) {
  struct stat info{};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(VaultLifecycle, AFreshProgramIsLockedEverywhere) {
  CommandHarness h;
  EXPECT_EQ(h.call("is_unlocked").json, "false");
  EXPECT_EQ(h.call("vault_exists").json, "false");
  for (auto [name, payload] : std::initializer_list<std::pair<const char*, const char*>>{
           {"list_items", "{}"},
           {"get_item", R"({"id":"x"})"},
           {"save_item", R"({"item":{"id":"","kind":"note","title":"T"}})"},
           {"delete_item", R"({"id":"x"})"},
           {"totp_code", R"({"id":"x"})"},
           {"change_master_password", R"({"newPassword":"long enough"})"}}) {
    EXPECT_EQ(h.call(name, payload).rejection_text(), "Vault ist gesperrt.") << name;
  }
}

TEST(VaultLifecycle, VaultExistsCreatesTheMissingDataFolder) {
  CommandHarness h;
  const auto nested = h.data_dir() / "a" / "b";
  shell::Call call{
      "vault_exists", shell::payload_from_text("{}"), {}, shell::AppHandle("id", nested, nullptr)};
  EXPECT_EQ(h.call_with(call).json, "false");
  EXPECT_TRUE(std::filesystem::is_directory(nested));
  EXPECT_EQ(mode_of(nested), 0700u);
}

TEST(VaultLifecycle, AFolderThatCannotBeMadeGivesTheSystemText) {
  CommandHarness h;
  std::ofstream(h.data_dir() / "file") << "x";
  shell::Call call{"create_vault",
                   shell::payload_from_text(kMasterPasswordArgs),
                   {},
                   shell::AppHandle("id", h.data_dir() / "file" / "sub", nullptr)};
  EXPECT_EQ(h.call_with(call).rejection_text(), "Not a directory (os error 20)");
  EXPECT_EQ(h.call("is_unlocked").json, "false");
}

TEST(VaultLifecycle, CreateWritesRevisionOneAndUnlocks) {
  CommandHarness h;
  auto out = h.call("create_vault", kMasterPasswordArgs);
  ASSERT_TRUE(out.ok) << out.json;
  EXPECT_EQ(out.json, "null");
  EXPECT_EQ(h.call("is_unlocked").json, "true");
  EXPECT_EQ(h.call("vault_exists").json, "true");
  EXPECT_EQ(file_revision(h.vault_file()), 1u);
  EXPECT_EQ(mode_of(h.vault_file()), 0600u);
  EXPECT_EQ(h.call("list_items").json, "[]");
}

TEST(VaultLifecycle, PasswordLengthCountsCharactersNotBytes) {
  struct Case {
    const char* payload;
    bool accepted;
  };
  for (Case c :
       {Case{R"({"masterPassword":"ääääääää"})", true},
        Case{R"({"masterPassword":"äääääää"})", false},
        Case{R"({"masterPassword":"1234567"})", false},
        Case{R"({"masterPassword":"12345678"})", true}, Case{R"({"masterPassword":""})", false}}) {
    CommandHarness h;
    auto out = h.call("create_vault", c.payload);
    if (c.accepted) {
      EXPECT_TRUE(out.ok) << c.payload << " " << out.json;
    } else {
      EXPECT_EQ(out.rejection_text(), "Master-Passwort muss mindestens 8 Zeichen haben.")
          << c.payload;
      EXPECT_FALSE(std::filesystem::exists(h.vault_file()));
    }
  }
}

TEST(VaultLifecycle, CreateRefusesAnythingAlreadyAtThePathBeforeTheLength) {
  CommandHarness h;
  ASSERT_TRUE(h.call("create_vault", kMasterPasswordArgs).ok);
  const std::string before = read_file(h.vault_file());
  EXPECT_EQ(h.call("create_vault", R"({"masterPassword":"short"})").rejection_text(),
            "Es existiert bereits ein Vault.");
  EXPECT_EQ(h.call("create_vault", kMasterPasswordArgs).rejection_text(),
            "Es existiert bereits ein Vault.");
  EXPECT_EQ(read_file(h.vault_file()), before);

  CommandHarness folder;
  std::filesystem::create_directory(folder.vault_file());
  EXPECT_EQ(folder.call("create_vault", kMasterPasswordArgs).rejection_text(),
            "Es existiert bereits ein Vault.");
}

TEST(VaultLifecycle, UnlockTexts) {
  CommandHarness h;
  EXPECT_EQ(h.call("unlock_vault", kMasterPasswordArgs).rejection_text(),
            "No such file or directory (os error 2)");
  ASSERT_TRUE(h.call("create_vault", kMasterPasswordArgs).ok);
  h.call("lock_vault");
  EXPECT_EQ(h.call("unlock_vault", R"({"masterPassword":""})").rejection_text(),
            "Falsches Master-Passwort.");
  EXPECT_EQ(h.call("unlock_vault", R"({"masterPassword":"correct horsE"})").rejection_text(),
            "Falsches Master-Passwort.");
  EXPECT_EQ(h.call("is_unlocked").json, "false");
  EXPECT_EQ(h.call("unlock_vault", kMasterPasswordArgs).json, "null");
  EXPECT_EQ(h.call("is_unlocked").json, "true");
}

TEST(VaultLifecycle, ADamagedFileReadsAsAWrongPassword) {
  CommandHarness h;
  for (const char* content : {"", "{}", "not json", R"({"format":"other","version":1})"}) {
    std::ofstream(h.vault_file(), std::ios::trunc) << content;
    EXPECT_EQ(h.call("unlock_vault", kMasterPasswordArgs).rejection_text(),
              "Falsches Master-Passwort.")
        << content;
  }
}

TEST(VaultLifecycle, AFailedUnlockKeepsTheOpenVault) {
  CommandHarness h;
  ASSERT_TRUE(h.call("create_vault", kMasterPasswordArgs).ok);
  ASSERT_TRUE(h.call("save_item", R"({"item":{"id":"a","kind":"note","title":"kept"}})").ok);
  EXPECT_FALSE(h.call("unlock_vault", R"({"masterPassword":"wrong password"})").ok);
  EXPECT_EQ(h.call("is_unlocked").json, "true");
  EXPECT_TRUE(h.call("get_item", R"({"id":"a"})").ok);
}

// Another program (a sync on another machine, a restored backup) may have replaced the file
// while the vault was open: unlocking again shows what the file holds, not what was in memory.
TEST(VaultLifecycle, UnlockWhileOpenReadsTheFileAfresh) {
  CommandHarness h;
  ASSERT_TRUE(h.call("create_vault", kMasterPasswordArgs).ok);
  ASSERT_TRUE(h.call("save_item", R"({"item":{"id":"a","kind":"note","title":"on disk"}})").ok);
  const std::string older_file = read_file(h.vault_file());
  ASSERT_TRUE(h.call("save_item", R"({"item":{"id":"b","kind":"note","title":"in memory"}})").ok);
  std::ofstream(h.vault_file(), std::ios::binary | std::ios::trunc) << older_file;

  ASSERT_TRUE(h.call("unlock_vault", kMasterPasswordArgs).ok);
  EXPECT_EQ(h.call("list_items").json,
            R"([{"id":"a","kind":"note","title":"on disk","subtitle":"","favorite":false,)"
            R"("has_totp":false}])");
  EXPECT_EQ(h.call("get_item", R"({"id":"b"})").rejection_text(), "Eintrag nicht gefunden.");
}

TEST(VaultLifecycle, LockTwiceSucceedsAndLocks) {
  CommandHarness h;
  ASSERT_TRUE(h.call("create_vault", kMasterPasswordArgs).ok);
  EXPECT_EQ(h.call("lock_vault").json, "null");
  EXPECT_EQ(h.call("lock_vault").json, "null");
  EXPECT_EQ(h.call("is_unlocked").json, "false");
  EXPECT_EQ(h.call("list_items").rejection_text(), "Vault ist gesperrt.");
  EXPECT_FALSE(h.state.master_password.has_value());
}

// Whatever else lets go of the vault's content is told of each lock, once the state is locked,
// and of nothing else.
TEST(VaultLifecycle, EachLockIsReportedAfterTheStateIsLocked) {
  CommandHarness h;
  std::vector<bool> unlocked_when_reported;
  h.services.after_lock = [&h, &unlocked_when_reported] {
    unlocked_when_reported.push_back(h.state.open_vault.has_value() ||
                                     h.state.master_password.has_value());
  };
  ASSERT_TRUE(h.call("create_vault", kMasterPasswordArgs).ok);
  ASSERT_TRUE(h.call("list_items").ok);
  EXPECT_TRUE(unlocked_when_reported.empty());
  ASSERT_TRUE(h.call("lock_vault").ok);
  ASSERT_TRUE(h.call("lock_vault").ok);
  ASSERT_TRUE(h.call("unlock_vault", kMasterPasswordArgs).ok);
  ASSERT_FALSE(h.call("unlock_vault", R"({"masterPassword":"wrong password"})").ok);
  EXPECT_EQ(unlocked_when_reported, (std::vector<bool>{false, false}));
}

TEST(VaultLifecycle, ChangeMasterPassword) {
  CommandHarness h;
  // The length check comes before the lock check.
  EXPECT_EQ(h.call("change_master_password", R"({"newPassword":"1234567"})").rejection_text(),
            "Neues Master-Passwort muss mindestens 8 Zeichen haben.");
  EXPECT_EQ(h.call("change_master_password", R"({"newPassword":"12345678"})").rejection_text(),
            "Vault ist gesperrt.");
  ASSERT_TRUE(h.call("create_vault", kMasterPasswordArgs).ok);
  const std::uint64_t before = file_revision(h.vault_file());
  EXPECT_EQ(h.call("change_master_password", R"({"newPassword":"new password"})").json, "null");
  EXPECT_EQ(file_revision(h.vault_file()), before + 1);
  EXPECT_EQ(h.state.master_password, "new password");
  h.call("lock_vault");
  EXPECT_EQ(h.call("unlock_vault", kMasterPasswordArgs).rejection_text(),
            "Falsches Master-Passwort.");
  EXPECT_TRUE(h.call("unlock_vault", R"({"masterPassword":"new password"})").ok);
}

TEST(VaultLifecycle, MasterPasswordFollowsTheVault) {
  CommandHarness h;
  ASSERT_TRUE(h.call("create_vault", kMasterPasswordArgs).ok);
  EXPECT_EQ(h.state.master_password, "correct horse");
  h.call("lock_vault");
  EXPECT_FALSE(h.state.master_password);
  ASSERT_TRUE(h.call("unlock_vault", kMasterPasswordArgs).ok);
  EXPECT_EQ(h.state.master_password, "correct horse");
}

}  // namespace
}  // namespace qh::app
