#include "app/src/files/folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "app/src/files/whole_file.h"
#include "harness/run_in_child.h"
#include "harness/temp_folder.h"
#include "platform/src/replace_file.h"

namespace qh::files {
namespace {

using testing::names_in;
using testing::TempFolder;

std::string in_use_text(const std::filesystem::path& folder) {
  return "Der Datenordner „" + folder.string() +
         "“ wird schon von einem anderen Quillhaven-Prozess benutzt.";
}

// What a save killed part-way leaves: a child process writes over the file-size limit with the
// signal's default action, so the kernel ends it in the middle of the write.
void kill_a_save_part_way(const std::filesystem::path& target) {
  const int status = testing::run_in_child([&] {
                       ::signal(SIGXFSZ, SIG_DFL);
                       const rlimit limit{16, 16};
                       ::setrlimit(RLIMIT_FSIZE, &limit);
                       write_file_atomically(target, std::string(4096, 'n'));
                       return std::string();
                     }).status;
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
}

TEST(DataFolderLock, ASecondLockOnTheFolderIsRefusedUntilTheFirstIsGone) {
  TempFolder root;
  const auto folder = root.path() / "data";
  std::optional<DataFolderLock> first;
  {
    auto locked = lock_data_folder(folder);
    ASSERT_TRUE(locked) << locked.error();
    first.emplace(std::move(*locked));
  }
  auto second = lock_data_folder(folder);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), in_use_text(folder));

  // Moving the lock keeps it held; only its end releases it.
  DataFolderLock moved = std::move(*first);
  first.reset();
  EXPECT_FALSE(lock_data_folder(folder));
  {
    [[maybe_unused]] DataFolderLock released = std::move(moved);
  }
  EXPECT_TRUE(lock_data_folder(folder));
}

// A program started from the window (the browser, or the window itself after an update
// re-executes it) must not keep the folder locked.
TEST(DataFolderLock, AProgramStartedMeanwhileDoesNotInheritTheLock) {
  TempFolder root;
  pid_t child = -1;
  {
    auto locked = lock_data_folder(root.path());
    ASSERT_TRUE(locked) << locked.error();
    char sleep_name[] = "sleep";
    char seconds[] = "60";
    char* arguments[] = {sleep_name, seconds, nullptr};
    ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, arguments, environ), 0);
  }
  auto again = lock_data_folder(root.path());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(again) << again.error();
}

TEST(DataFolderLock, TemporaryFilesOfAKilledSaveGoWhenTheFolderIsLocked) {
  TempFolder root;
  const auto target = root.path() / "vault.qhaven";
  ASSERT_TRUE(write_file_atomically(target, "previous"));
  kill_a_save_part_way(target);
  kill_a_save_part_way(root.path() / "sync_session.json");
  const auto left = names_in(root.path());
  ASSERT_EQ(left.size(), 3u);
  for (const auto& name : left) {
    EXPECT_TRUE(name == "vault.qhaven" || platform::is_temporary_file_name(name)) << name;
  }

  auto locked = lock_data_folder(root.path());
  ASSERT_TRUE(locked) << locked.error();
  EXPECT_EQ(names_in(root.path()), (std::vector<std::string>{"instance.lock", "vault.qhaven"}));
  std::ifstream in(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "previous");
}

TEST(DataFolderLock, EverythingElseInTheFolderIsLeftAlone) {
  TempFolder root;
  TempFolder elsewhere;
  const std::vector<std::string> files = {
      "vault.qhaven",
      "notes.txt",
      ".vault.qhaven.tmp-0123456789abcde",    // one digit short
      ".vault.qhaven.tmp-0123456789abcdef0",  // one digit more
      ".vault.qhaven.tmp-0123456789ABCDEF",   // not our digits
      ".vault.qhaven.tmp-0123456789abcdeg",   // not hexadecimal
      "vault.qhaven.tmp-0123456789abcdef",    // no leading dot
      ".vault.qhaven.tmp_0123456789abcdef",   // another marker
  };
  for (const auto& name : files) std::ofstream(root.path() / name) << "kept";
  // Named like ours, but not a regular file: a folder and a link to a file of the user's.
  std::filesystem::create_directory(root.path() / ".a.tmp-0123456789abcdef");
  std::ofstream(elsewhere.path() / "target") << "kept";
  std::filesystem::create_symlink(elsewhere.path() / "target",
                                  root.path() / ".b.tmp-0123456789abcdef");

  auto locked = lock_data_folder(root.path());
  ASSERT_TRUE(locked) << locked.error();
  std::vector<std::string> expected = files;
  expected.insert(expected.end(),
                  {".a.tmp-0123456789abcdef", ".b.tmp-0123456789abcdef", "instance.lock"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(root.path()), expected);
  EXPECT_TRUE(std::filesystem::exists(elsewhere.path() / "target"));
}

// Another process may be in the middle of a save: its temporary file is not stale.
TEST(DataFolderLock, ARefusedLockRemovesNothing) {
  TempFolder root;
  auto held = lock_data_folder(root.path());
  ASSERT_TRUE(held) << held.error();
  const auto writing = root.path() / ".vault.qhaven.tmp-0123456789abcdef";
  std::ofstream(writing) << "being written";
  ASSERT_FALSE(lock_data_folder(root.path()));
  EXPECT_TRUE(std::filesystem::exists(writing));
}

mode_t mode_of(const std::filesystem::path& path) {
  struct stat info{};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

std::string refused_text(const std::filesystem::path& folder, std::string_view why) {
  return "Der Datenordner „" + folder.string() + "“ " + std::string(why) +
         " und wird nicht benutzt.";
}

constexpr uid_t kOtherUser = 65534;

// The folder holds the vault and the session: whatever others could do in it before, they
// can do nothing once the program has started on it. The link to a folder is followed.
TEST(DataFolderLock, AFolderOfOursThatOthersCouldUseIsClosedToThem) {
  for (const mode_t mode : {mode_t{0777}, mode_t{0755}, mode_t{0750}, mode_t{0701}, mode_t{0700}}) {
    TempFolder root;
    const auto folder = root.path() / "data";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
    const auto link = root.path() / "link";
    std::filesystem::create_directory_symlink(folder, link);
    for (const auto& path : {folder, link}) {
      ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
      auto locked = lock_data_folder(path);
      ASSERT_TRUE(locked) << path << ": " << locked.error();
      EXPECT_EQ(mode_of(folder), 0700u) << std::oct << mode << " through " << path;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
  }
}

// Only the superuser can give a folder to someone else; an ordinary user meets one that is
// not theirs in the root folder itself, which nothing here may change.
TEST(DataFolderLock, AFolderOfAnotherUserIsRefusedAndLeftAsItWas) {
  if (::geteuid() != 0) {
    const std::filesystem::path system_folder = "/";
    const auto locked = lock_data_folder(system_folder);
    ASSERT_FALSE(locked);
    EXPECT_EQ(locked.error(), refused_text(system_folder, "gehört einem anderen Benutzer"));
    return;
  }
  TempFolder root;
  const auto folder = root.path() / "theirs";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);
  const auto link = root.path() / "link";
  std::filesystem::create_directory_symlink(folder, link);
  for (const auto& path : {folder, link}) {
    const auto locked = lock_data_folder(path);
    ASSERT_FALSE(locked) << path;
    EXPECT_EQ(locked.error(), refused_text(path, "gehört einem anderen Benutzer"));
  }
  EXPECT_EQ(mode_of(folder), 0755u);
  EXPECT_TRUE(names_in(folder).empty()) << "no lock file in a folder that is not ours";
}

// A link that another user owns may point at our folder now and at theirs a moment later.
TEST(DataFolderLock, ALinkOfAnotherUserIsRefusedEvenToAFolderOfOurs) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a link to another user";
  TempFolder root;
  const auto folder = root.path() / "ours";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const auto link = root.path() / "link";
  std::filesystem::create_directory_symlink(folder, link);
  ASSERT_EQ(::lchown(link.c_str(), kOtherUser, kOtherUser), 0);
  const auto locked = lock_data_folder(link);
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error(),
            refused_text(link, "ist eine Verknüpfung, die einem anderen Benutzer gehört,"));
  EXPECT_TRUE(names_in(folder).empty());
}

TEST(DataFolderLock, AFolderThatCannotBeMadeGivesItsReason) {
  TempFolder root;
  std::ofstream(root.path() / "blocker") << "a file";
  struct Case {
    std::filesystem::path folder;
    const char* reason;
  };
  for (const Case& c : {Case{root.path() / "blocker", "File exists (os error 17)"},
                        Case{root.path() / "blocker" / "data", "Not a directory (os error 20)"}}) {
    auto locked = lock_data_folder(c.folder);
    ASSERT_FALSE(locked) << c.folder;
    EXPECT_EQ(locked.error(),
              "Der Datenordner „" + c.folder.string() + "“ lässt sich nicht anlegen: " + c.reason);
  }
}

}  // namespace
}  // namespace qh::files
