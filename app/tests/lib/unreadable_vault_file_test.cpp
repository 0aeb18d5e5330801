// What unlock_vault says about a vault path that holds no vault file it may read: the reason,
// as the page shows it, in place of a wrong-password text or a hang.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/src/files/whole_file.h"
#include "app/tests/lib/test_support.h"

namespace qh::app {
namespace {

using testing::CommandHarness;
using testing::kMasterPasswordArgs;

TEST(UnreadableVaultFile, UnlockShowsWhyTheFileIsNotRead) {
  CommandHarness folder;
  std::filesystem::create_directory(folder.vault_file());
  EXPECT_EQ(
      folder.call("unlock_vault", kMasterPasswordArgs).rejection_text(),
      "„" + folder.vault_file().string() + "“ ist keine gewöhnliche Datei und wird nicht gelesen.");

  CommandHarness huge;
  {
    std::ofstream create(huge.vault_file());
  }
  std::filesystem::resize_file(huge.vault_file(), files::kMaxReadBytes + 1);
  EXPECT_EQ(huge.call("unlock_vault", kMasterPasswordArgs).rejection_text(),
            "„" + huge.vault_file().string() + "“ ist größer als 1 GiB und wird nicht gelesen.");
  EXPECT_EQ(huge.call("is_unlocked").json, "false");
}

}  // namespace
}  // namespace qh::app
