// devhost is one of the two programs that own a data folder (the window is the other): what it
// must do about a second owner and about a file-size limit, seen from outside the process.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/src/startup/config_data.h"
#include "app/src/sync/session_store.h"
#include "devhost/tests/devhost_process.h"
#include "harness/temp_folder.h"

namespace qh::devhost {
namespace {

using testing::Devhost;
using testing::invoke;
using testing::TempFolder;

// The arguments of create_vault with a master password.
constexpr const char* kMasterPasswordArgs = R"({"masterPassword":"correct horse"})";

TEST(DevhostDataFolder, ASecondDevhostOnTheSameFolderIsRefused) {
  TempFolder dir;
  Devhost first(dir.path());
  ASSERT_NE(first.port(), 0) << first.line();

  Devhost second(dir.path());
  EXPECT_EQ(second.line(), "");
  EXPECT_EQ(second.wait_for_exit(), 1);
  EXPECT_EQ(second.all_of_stderr(), "devhost: Der Datenordner „" + dir.path().string() +
                                        "“ wird schon von einem anderen Quillhaven-Prozess "
                                        "benutzt.\n");

  // The first one still owns the folder and serves; once it is gone the folder is free.
  EXPECT_EQ(invoke(first, "create_vault", kMasterPasswordArgs).body, "null");
  EXPECT_EQ(first.stop(), 0);
  Devhost third(dir.path());
  EXPECT_EQ(invoke(third, "vault_exists", "").body, "true");
}

// The window's session, sealed under the key it keeps in the keyring, is the one devhost signs in
// with on the same folder; and devhost leaves it so that the window is still signed in after it.
TEST(DevhostDataFolder, TheWindowsSessionIsSignedInUnderDevhostAndStaysTheWindows) {
  TempFolder dir;
  const auto window_sessions = sync::program_session_store(std::string(config::identifier));
  const sync::Session session{.sub = "user-7",
                              .name = "Erika",
                              .access_token = "access-7",
                              .refresh_token = "refresh-7",
                              .expires_at = 4'000'000'000,
                              .last_revision = 3};
  const auto saved = window_sessions->save(dir.path(), session);
  ASSERT_TRUE(saved) << saved.error();

  {
    Devhost host(dir.path());
    ASSERT_NE(host.port(), 0) << host.line();
    EXPECT_EQ(invoke(host, "sync_status", "").body,
              R"({"connected":true,"name":"Erika","sub":"user-7","last_revision":3})");
    EXPECT_EQ(host.stop(), 0);
  }
  EXPECT_EQ(window_sessions->load(dir.path()), session);
}

TEST(DevhostDataFolder, AWriteOverTheFileSizeLimitFailsAndTheHostLivesOn) {
  TempFolder dir;
  // Far below the size of a vault file: the save is cut off part-way.
  Devhost host(dir.path(), 64);
  ASSERT_NE(host.port(), 0) << host.line();

  auto created = invoke(host, "create_vault", kMasterPasswordArgs);
  EXPECT_EQ(created.status, 400);
  EXPECT_EQ(created.body, "\"File too large (os error 27)\"");
  EXPECT_EQ(invoke(host, "vault_exists", "").body, "false");
  EXPECT_EQ(invoke(host, "is_unlocked", "").body, "false");
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename(), "instance.lock") << "left behind";
  }
  EXPECT_EQ(host.stop(), 0);
}

TEST(DevhostDataFolder, AFolderThatCannotBeMadeIsRefusedWithItsReason) {
  TempFolder dir;
  std::filesystem::path blocker = dir.path() / "blocker";
  {
    std::ofstream(blocker) << "a file";
  }
  Devhost host(blocker / "data");
  EXPECT_EQ(host.wait_for_exit(), 1);
  EXPECT_EQ(host.all_of_stderr(), "devhost: Der Datenordner „" + (blocker / "data").string() +
                                      "“ lässt sich nicht anlegen: Not a directory (os error "
                                      "20)\n");
}

}  // namespace
}  // namespace qh::devhost
