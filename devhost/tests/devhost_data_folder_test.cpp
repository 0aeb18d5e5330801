// devhost is one of the two programs that own a data folder (the window is the other): what it
// must do about a second owner and about a file-size limit, seen from outside the process.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
  { std::ofstream(blocker) << "a file"; }
  Devhost host(blocker / "data");
  EXPECT_EQ(host.wait_for_exit(), 1);
  EXPECT_EQ(host.all_of_stderr(), "devhost: Der Datenordner „" + (blocker / "data").string() +
                                      "“ lässt sich nicht anlegen: Not a directory (os error "
                                      "20)\n");
}

}  // namespace
}  // namespace qh::devhost
