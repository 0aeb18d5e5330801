#include "app/src/files/whole_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>

#include "app/tests/files/temp_folder.h"

namespace qh::files {
namespace {

using testing::TempFolder;

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

struct Rewrite {
  const char* label;
  std::string before;
  std::string after;
};

class RewriteTest : public ::testing::TestWithParam<Rewrite> {};

TEST_P(RewriteTest, FileHoldsExactlyTheNewBytes) {
  TempFolder folder;
  const auto target = folder.path() / "vault.qhaven";
  ASSERT_TRUE(write_file_atomically(target, GetParam().before));
  ASSERT_TRUE(write_file_atomically(target, GetParam().after));
  EXPECT_EQ(contents(target), GetParam().after);
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"vault.qhaven"});
}

INSTANTIATE_TEST_SUITE_P(
    Contents, RewriteTest,
    ::testing::Values(Rewrite{"longer", "short", "a much longer replacement"},
                      Rewrite{"shorter", "a much longer original text", "tiny"},
                      Rewrite{"empty", "something", ""},
                      Rewrite{"binary", "x", std::string("\0\xff\n\r\0", 5)},
                      Rewrite{"large", "x", std::string(3 * 1024 * 1024 + 17, 'q')}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(WriteFileAtomically, NewFileHasMode0600WhateverTheUmask) {
  TempFolder folder;
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0177}}) {
    const mode_t previous = ::umask(mask);
    const auto target = folder.path() / ("file" + std::to_string(mask));
    auto written = write_file_atomically(target, "x");
    ::umask(previous);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(mode_of(target), 0600u) << "umask " << mask;
  }
}

TEST(WriteFileAtomically, ReplacingAReadableFileLeavesItPrivate) {
  TempFolder folder;
  const auto target = folder.path() / "vault.qhaven";
  std::ofstream(target) << "old";
  ::chmod(target.c_str(), 0644);
  ASSERT_TRUE(write_file_atomically(target, "new"));
  EXPECT_EQ(mode_of(target), 0600u);
}

TEST(WriteFileAtomically, TargetThatIsAFolderFailsAndLeavesNoTemporaryFile) {
  TempFolder folder;
  const auto target = folder.path() / "vault.qhaven";
  std::filesystem::create_directory(target);
  std::ofstream(target / "inside") << "kept";

  auto written = write_file_atomically(target, "new");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Is a directory (os error 21)");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"vault.qhaven"});
  EXPECT_EQ(contents(target / "inside"), "kept");
}

TEST(WriteFileAtomically, FolderPathThroughARegularFileFails) {
  TempFolder folder;
  std::ofstream(folder.path() / "plain") << "file";
  auto written = write_file_atomically(folder.path() / "plain" / "vault.qhaven", "new");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Not a directory (os error 20)");
}

// A write that the system stops part-way (here: the file-size limit, like a full disk) must
// keep the previous file whole and clean up after itself.
TEST(WriteFileAtomically, WriteFailingPartWayKeepsThePreviousFile) {
  TempFolder folder;
  const auto target = folder.path() / "vault.qhaven";
  const std::string previous(1000, 'p');
  ASSERT_TRUE(write_file_atomically(target, previous));

  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto written = write_file_atomically(target, std::string(64 * 1024, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "File too large (os error 27)");
  EXPECT_EQ(contents(target), previous);
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"vault.qhaven"});
}

TEST(ReadFile, ReadsTheWholeFile) {
  TempFolder folder;
  const auto target = folder.path() / "data";
  const std::string bytes = std::string(40000, 'a') + std::string("\0b", 2);
  ASSERT_TRUE(write_file_atomically(target, bytes));
  auto text = read_text_file(target);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, bytes);
  auto raw = read_file(target);
  ASSERT_TRUE(raw);
  EXPECT_EQ(std::string(raw->begin(), raw->end()), bytes);
}

TEST(ReadFile, MissingFileGivesTheSystemText) {
  TempFolder folder;
  auto text = read_text_file(folder.path() / "absent");
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace qh::files
