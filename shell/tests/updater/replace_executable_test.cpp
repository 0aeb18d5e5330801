#include "shell/src/updater/replace_executable.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness/run_in_child.h"
#include "harness/signing_fixture.h"

namespace qh::shell {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::size_t entries_in(const std::filesystem::path& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                std::filesystem::directory_iterator()));
}

mode_t mode_of(const std::filesystem::path& path) {
  struct stat st{};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(ReplaceExecutable, PutsTheNewBytesInPlaceWithTheOldMode) {
  for (const mode_t mode : {mode_t{0755}, mode_t{0700}, mode_t{0750}}) {
    TempFolder folder;
    const auto target = folder.path() / "quillhaven";
    write_file(target, "old program");
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    const std::string fresh(300'000, 'n');
    ASSERT_TRUE(replace_executable(target, bytes_of(fresh)));
    EXPECT_EQ(read_file(target), fresh);
    EXPECT_EQ(mode_of(target), mode);
    EXPECT_EQ(entries_in(folder.path()), 1u);  // no temporary file left behind
  }
}

// A program reached through a link (a folder of links on the search path) is updated where the
// link points: the link keeps working, and nothing is left beside it.
TEST(ReplaceExecutable, ALinkedProgramIsReplacedWhereTheLinkPoints) {
  TempFolder folder;
  std::filesystem::create_directory(folder.path() / "opt");
  std::filesystem::create_directory(folder.path() / "bin");
  const auto program = folder.path() / "opt" / "quillhaven";
  write_file(program, "old program");
  ASSERT_EQ(::chmod(program.c_str(), 0750), 0);
  const auto link = folder.path() / "bin" / "quillhaven";
  std::filesystem::create_symlink("../opt/quillhaven", link);
  ASSERT_TRUE(replace_executable(link, bytes_of("new program")));
  EXPECT_EQ(read_file(program), "new program");
  EXPECT_EQ(mode_of(program), 0750u);
  EXPECT_EQ(std::filesystem::read_symlink(link), "../opt/quillhaven");
  EXPECT_EQ(entries_in(folder.path() / "bin"), 1u);
  EXPECT_EQ(entries_in(folder.path() / "opt"), 1u);
}

TEST(ReplaceExecutable, RefusesAMissingTargetOrAFolderInItsPlace) {
  TempFolder folder;
  EXPECT_FALSE(replace_executable(folder.path() / "absent", bytes_of("x")));
  std::filesystem::create_directory(folder.path() / "dir");
  EXPECT_FALSE(replace_executable(folder.path() / "dir", bytes_of("x")));
  EXPECT_EQ(entries_in(folder.path()), 1u);
}

// The install folder of a system-wide install belongs to root; the user who runs the program
// cannot write it. Root may write everywhere, so a root test run drops to another user first.
TEST(ReplaceExecutable, AFolderThatIsNotWritableIsAClearErrorAndNothingChanges) {
  TempFolder folder;
  const auto bin = folder.path() / "bin";
  std::filesystem::create_directory(bin);
  const auto target = bin / "quillhaven";
  write_file(target, "old program");
  ASSERT_EQ(::chmod(target.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(bin.c_str(), 0555), 0);
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);

  const testing::ChildOutcome outcome = testing::run_in_child([&] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    const auto result = replace_executable(target, bytes_of("new program"));
    return result ? std::string("ok") : result.error();
  });
  ASSERT_TRUE(outcome.ended_normally());
  const std::string& text = outcome.answer;

  EXPECT_EQ(text, "Cannot install the update: the folder " + bin.string() +
                      " is not writable for this user; a program installed for all users is "
                      "updated by the system's package manager");
  EXPECT_EQ(read_file(target), "old program");
  EXPECT_EQ(entries_in(bin), 1u);
}

}  // namespace
}  // namespace qh::shell
