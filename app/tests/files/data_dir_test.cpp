#include "app/src/files/data_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "harness/temp_folder.h"

namespace qh::files {
namespace {

using testing::TempFolder;

mode_t mode_of(const std::filesystem::path& path) {
  struct stat info{};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

TEST(DataDir, CreatesEveryMissingFolderPrivate) {
  TempFolder root;
  const auto folder = root.path() / "a" / "b" / "app.quillhaven.test";
  auto made = data_file_path(folder, "vault.qhaven");
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(*made, folder / "vault.qhaven");
  for (const auto& created : {root.path() / "a", root.path() / "a" / "b", folder}) {
    EXPECT_TRUE(std::filesystem::is_directory(created)) << created;
    EXPECT_EQ(mode_of(created), 0700u) << created;
  }
}

TEST(DataDir, ExistingFolderIsKeptAsItIs) {
  TempFolder root;
  ::chmod(root.path().c_str(), 0755);
  std::ofstream(root.path() / "vault.qhaven") << "kept";
  auto made = create_folders(root.path());
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(mode_of(root.path()), 0755u);
  EXPECT_TRUE(std::filesystem::exists(root.path() / "vault.qhaven"));
}

TEST(DataDir, RegularFileInTheWayGivesTheSystemText) {
  TempFolder root;
  std::ofstream(root.path() / "blocker") << "file";
  struct Case {
    std::filesystem::path folder;
    const char* text;
  };
  for (const auto& c : {Case{root.path() / "blocker", "File exists (os error 17)"},
                        Case{root.path() / "blocker" / "x", "Not a directory (os error 20)"}}) {
    auto made = data_file_path(c.folder, "vault.qhaven");
    ASSERT_FALSE(made) << c.folder;
    EXPECT_EQ(made.error(), c.text);
  }
}

}  // namespace
}  // namespace qh::files
