#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "app/src/files/data_dir.h"
#include "app/src/lib/vault_storage.h"
#include "app/tests/lib/test_support.h"
#include "harness/saved_environment.h"

namespace qh::app {
namespace {

using testing::CommandHarness;
using testing::file_revision;
using testing::kMasterPasswordArgs;
using testing::read_file;
using testing::TempFolder;

std::string save_payload(const std::string& id, const std::string& note) {
  return R"({"item":{"id":")" + id + R"(","kind":"note","title":"T","note":")" + note + "\"}}";
}

// Lowers the largest file this process may write for the lifetime of the object; writes past
// it fail with EFBIG (root is bound by it too, unlike by permission bits).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_handler_);
  }

 private:
  rlimit saved_{};
  sighandler_t previous_handler_;
};

TEST(Persist, EverySaveRaisesTheFileRevisionByOne) {
  CommandHarness h;
  ASSERT_TRUE(h.call("create_vault", kMasterPasswordArgs).ok);
  const std::uint64_t r = file_revision(h.vault_file());
  ASSERT_TRUE(h.call("save_item", save_payload("a", "one")).ok);
  EXPECT_EQ(file_revision(h.vault_file()), r + 1);
  ASSERT_TRUE(h.call("save_item", save_payload("a", "two")).ok);
  EXPECT_EQ(file_revision(h.vault_file()), r + 2);
  ASSERT_TRUE(h.call("delete_item", R"({"id":"a"})").ok);
  EXPECT_EQ(file_revision(h.vault_file()), r + 3);
  EXPECT_EQ(h.state.open_vault->revision(), r + 3);
}

TEST(Persist, AShorterVaultLeavesNothingOfTheOldContent) {
  CommandHarness h;
  ASSERT_TRUE(h.call("create_vault", kMasterPasswordArgs).ok);
  ASSERT_TRUE(h.call("save_item", save_payload("a", std::string(20000, 'x'))).ok);
  const auto long_size = std::filesystem::file_size(h.vault_file());
  ASSERT_TRUE(h.call("delete_item", R"({"id":"a"})").ok);
  EXPECT_LT(std::filesystem::file_size(h.vault_file()), long_size / 4);
  h.call("lock_vault");
  EXPECT_TRUE(h.call("unlock_vault", kMasterPasswordArgs).ok);
  EXPECT_EQ(h.call("list_items").json, "[]");
}

// Every command that writes the vault, each against a vault holding "small" and "other".
struct WritingCommand {
  const char* name;
  const char* command;
  std::string payload;
};

const WritingCommand kWritingCommands[] = {
    {"add", "save_item", save_payload("", "new entry")},
    {"add under an id", "save_item", save_payload("fresh", "new entry")},
    {"update", "save_item", save_payload("small", "changed")},
    {"delete", "delete_item", R"({"id":"small"})"},
    {"password change", "change_master_password", R"({"newPassword":"a new password"})"},
};

TEST(Persist, ACommandWhoseWriteFailsLeavesVaultPasswordAndFileAsTheyWere) {
  for (const auto& command : kWritingCommands) {
    SCOPED_TRACE(command.name);
    CommandHarness h;
    ASSERT_TRUE(h.call("create_vault", kMasterPasswordArgs).ok);
    ASSERT_TRUE(h.call("save_item", save_payload("small", "s")).ok);
    ASSERT_TRUE(h.call("save_item", save_payload("other", "o")).ok);
    const std::string file_before = read_file(h.vault_file());
    const std::string list_before = h.call("list_items").json;
    const std::string small_before = h.call("get_item", R"({"id":"small"})").json;
    const std::uint64_t revision_before = h.state.open_vault->revision();

    h.services.write_file = [](const std::filesystem::path&, std::string_view) {
      return std::expected<void, std::string>(std::unexpect,
                                              "No space left on device (os error 28)");
    };
    EXPECT_EQ(h.call(command.command, command.payload).rejection_text(),
              "No space left on device (os error 28)");
    EXPECT_EQ(h.call("list_items").json, list_before);
    EXPECT_EQ(h.call("get_item", R"({"id":"small"})").json, small_before);
    EXPECT_EQ(h.state.open_vault->revision(), revision_before);
    EXPECT_EQ(h.state.master_password, "correct horse");
    EXPECT_EQ(read_file(h.vault_file()), file_before);

    // The next write that succeeds carries none of the failed change.
    h.services.write_file = nullptr;
    ASSERT_TRUE(h.call("delete_item", R"({"id":"other"})").ok);
    EXPECT_EQ(file_revision(h.vault_file()), revision_before + 1);
    h.call("lock_vault");
    EXPECT_EQ(h.call("unlock_vault", R"({"masterPassword":"a new password"})").rejection_text(),
              "Falsches Master-Passwort.");
    ASSERT_TRUE(h.call("unlock_vault", kMasterPasswordArgs).ok);
    EXPECT_EQ(h.call("get_item", R"({"id":"small"})").json, small_before);
    EXPECT_EQ(h.call("list_items").json.find("new entry"), std::string::npos);
  }
}

TEST(Persist, AFullDiskKeepsTheOldFileAndNoTemporaryFile) {
  CommandHarness h;
  ASSERT_TRUE(h.call("create_vault", kMasterPasswordArgs).ok);
  ASSERT_TRUE(h.call("save_item", save_payload("small", "s")).ok);
  const std::string before = read_file(h.vault_file());
  {
    FileSizeLimit limit(before.size() + 1024);
    auto out = h.call("save_item", save_payload("big", std::string(64 * 1024, 'b')));
    EXPECT_EQ(out.rejection_text(), "File too large (os error 27)");
  }
  EXPECT_EQ(read_file(h.vault_file()), before);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(h.data_dir())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
  EXPECT_EQ(h.call("get_item", R"({"id":"big"})").rejection_text(), "Eintrag nicht gefunden.");
}

TEST(Persist, AFailedCreateInstallsNothing) {
  CommandHarness h;
  h.services.write_file = [](const std::filesystem::path&, std::string_view) {
    return std::expected<void, std::string>(std::unexpect, "No space left on device (os error 28)");
  };
  EXPECT_EQ(h.call("create_vault", kMasterPasswordArgs).rejection_text(),
            "No space left on device (os error 28)");
  EXPECT_EQ(h.call("is_unlocked").json, "false");
  EXPECT_FALSE(h.state.master_password);
}

TEST(Persist, AFailingRandomSourceWritesNothing) {
  CommandHarness h;
  ASSERT_TRUE(h.call("create_vault", kMasterPasswordArgs).ok);
  const std::string before = read_file(h.vault_file());
  h.random.fail_after(h.random.fills());
  EXPECT_EQ(h.call("save_item", save_payload("", "n")).rejection_text(),
            "Zufallsquelle nicht verfügbar");
  EXPECT_EQ(read_file(h.vault_file()), before);
}

// People keep the vault in a folder that another tool syncs, with a link to it in the data
// folder: every save must reach that file, and the link must stay.
TEST(Persist, AVaultFileThatIsALinkKeepsReceivingSaves) {
  CommandHarness h;
  TempFolder synced;
  ASSERT_TRUE(h.call("create_vault", kMasterPasswordArgs).ok);
  const auto file = synced.path() / "vault.qhaven";
  std::filesystem::rename(h.vault_file(), file);
  std::filesystem::create_symlink(file, h.vault_file());
  const std::uint64_t before = file_revision(file);

  ASSERT_TRUE(h.call("save_item", save_payload("n1", "through the link")).ok);
  ASSERT_TRUE(h.call("save_item", save_payload("n2", "again")).ok);
  EXPECT_TRUE(std::filesystem::is_symlink(h.vault_file()));
  EXPECT_EQ(std::filesystem::read_symlink(h.vault_file()), file);
  EXPECT_EQ(file_revision(file), before + 2);
  h.call("lock_vault");
  ASSERT_TRUE(h.call("unlock_vault", kMasterPasswordArgs).ok);
  EXPECT_TRUE(h.call("get_item", R"({"id":"n2"})").ok);
}

TEST(Persist, AVaultLinkThatLeadsNowhereFailsTheSaveAndKeepsTheOpenVault) {
  CommandHarness h;
  TempFolder moved;
  ASSERT_TRUE(h.call("create_vault", kMasterPasswordArgs).ok);
  ASSERT_TRUE(h.call("save_item", save_payload("kept", "k")).ok);
  std::filesystem::rename(h.vault_file(), moved.path() / "vault.qhaven");
  const auto nowhere = moved.path() / "gone" / "vault.qhaven";
  std::filesystem::create_symlink(nowhere, h.vault_file());

  EXPECT_EQ(h.call("save_item", save_payload("new", "n")).rejection_text(),
            "No such file or directory (os error 2)");
  EXPECT_EQ(std::filesystem::read_symlink(h.vault_file()), nowhere);
  EXPECT_FALSE(std::filesystem::exists(nowhere));
  EXPECT_TRUE(h.call("get_item", R"({"id":"kept"})").ok);
  EXPECT_EQ(h.call("get_item", R"({"id":"new"})").rejection_text(), "Eintrag nicht gefunden.");
}

TEST(Persist, VaultPathIsTheDataFolderJoinedWithTheFileName) {
  CommandHarness h;
  auto path = vault_path(h.app());
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, h.data_dir() / "vault.qhaven");
}

// Without HOME and XDG_DATA_HOME no data folder is known: every way to it says so in the same
// words, from the application handle up to the commands.
TEST(Persist, WithoutAHomeFolderEveryWayToTheDataIsAnUnknownPath) {
  CommandHarness h;
  const qh::testing::SavedEnvironment saved({"HOME", "XDG_DATA_HOME"});
  ::unsetenv("HOME");
  ::unsetenv("XDG_DATA_HOME");
  const shell::AppHandle no_home("org.quillhaven.test", std::nullopt, nullptr);
  const auto error_of = [](const auto& result) {
    return result ? std::string("<a folder>") : result.error();
  };
  const auto command = [&](const char* name, const char* payload) {
    return h.call_with(shell::Call{name, shell::payload_from_text(payload), {}, no_home})
        .rejection_text();
  };
  const std::pair<const char*, std::string> ways[] = {
      {"the application handle", error_of(no_home.app_data_dir())},
      {"the vault file", error_of(vault_path(no_home))},
      {"vault_exists", command("vault_exists", "{}")},
      {"create_vault", command("create_vault", kMasterPasswordArgs)},
      {"unlock_vault", command("unlock_vault", kMasterPasswordArgs)},
      {"sync_logout", command("sync_logout", "{}")},
      {"sync_login", command("sync_login", "{}")},
  };
  for (const auto& [way, text] : ways) EXPECT_EQ(text, "unknown path") << way;
  EXPECT_EQ(h.call("is_unlocked").json, "false");
}

}  // namespace
}  // namespace qh::app
