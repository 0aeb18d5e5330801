#include "app/src/files/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "harness/run_in_child.h"
#include "harness/temp_folder.h"

namespace qh::files {
namespace {

using testing::names_in;
using testing::TempFolder;

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

mode_t mode_of(const std::filesystem::path& path) {
  struct stat info{};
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

// Once the new file has been renamed into place the write has happened: callers undo their
// change on failure, and would then disagree with the file. The folder is made unreadable to
// the writer, so that the folder cannot be opened for its sync after the rename.
TEST(WriteFileAtomically, AFolderThatCannotBeSyncedStillCountsAsWritten) {
  TempFolder folder;
  const auto target = folder.path() / "vault.qhaven";
  ASSERT_TRUE(write_file_atomically(target, "old"));
  const testing::ChildOutcome outcome = testing::run_in_child([&] {
    // The superuser reads any folder, so the writer runs as an ordinary user.
    constexpr uid_t kNobody = 65534;
    if (::geteuid() == 0 && (::chown(folder.path().c_str(), kNobody, kNobody) != 0 ||
                             ::chown(target.c_str(), kNobody, kNobody) != 0 ||
                             ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(2);
    }
    if (::chmod(folder.path().c_str(), 0300) != 0) ::_exit(3);
    if (::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY) >= 0) ::_exit(4);
    ::_exit(write_file_atomically(target, "new") ? 0 : 1);
    return std::string();
  });
  const int status = outcome.status;
  ::chmod(folder.path().c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write failed; 2 to 4: the test could not set up";
  EXPECT_EQ(contents(target), "new");
}

TEST(ReadFile, ReadsTheWholeFile) {
  TempFolder folder;
  const auto target = folder.path() / "data";
  const std::string bytes = std::string(40000, 'a') + std::string("\0b", 2);
  ASSERT_TRUE(write_file_atomically(target, bytes));
  auto text = read_text_file(target);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, bytes);
  auto raw = read_binary_file(target);
  ASSERT_TRUE(raw);
  EXPECT_EQ(std::string(raw->begin(), raw->end()), bytes);
}

// Reads `path` in a child process that may neither take long nor grow by more than 256 MiB: a
// regression here (a read that blocks, or one that never ends) must fail the test, not hang it
// or take the machine's memory. The read's error text, or "read" when it succeeded.
std::string read_in_bounded_child(const std::filesystem::path& path) {
  const testing::ChildOutcome outcome = testing::run_in_child([&] {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t room = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (rlim_t{256} << 20);
    const rlimit limit{room, room};
    ::setrlimit(RLIMIT_AS, &limit);
    ::alarm(10);
    // Out of memory throws, and the child then leaves without running the rest of the tests.
    auto text = read_text_file(path);
    return text ? std::string("read") : text.error();
  });
  if (!outcome.ended_normally()) {
    return "the read blocked or grew without bound (status " + std::to_string(outcome.status) + ")";
  }
  return outcome.answer;
}

TEST(ReadFile, OnlyARegularFileIsRead) {
  TempFolder folder;
  const auto fifo = folder.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto zeros = folder.path() / "zeros";
  std::filesystem::create_symlink("/dev/zero", zeros);
  const auto subfolder = folder.path() / "folder";
  std::filesystem::create_directory(subfolder);
  for (const auto& path : {fifo, zeros, subfolder}) {
    EXPECT_EQ(read_in_bounded_child(path),
              "„" + path.string() + "“ ist keine gewöhnliche Datei und wird nicht gelesen.");
  }
}

TEST(ReadFile, AFileOverOneGibibyteIsRefusedUnread) {
  TempFolder folder;
  const auto huge = folder.path() / "vault.qhaven";
  {
    std::ofstream create(huge);
  }
  // Sparse: it takes no space, but reading it would take a gibibyte of memory.
  std::filesystem::resize_file(huge, kMaxReadBytes + 1);
  EXPECT_EQ(read_in_bounded_child(huge),
            "„" + huge.string() + "“ ist größer als 1 GiB und wird nicht gelesen.");
}

TEST(ReadFile, TheBoundHoldsForWhatIsReadNotOnlyForTheReportedSize) {
  TempFolder folder;
  const auto exact = folder.path() / "exact";
  ASSERT_TRUE(write_file_atomically(exact, std::string(100, 'x')));
  struct Case {
    std::filesystem::path path;
    std::size_t max_bytes;
    bool read;
  };
  // The kernel reports a size of 0 for its status file, which still holds some hundred bytes.
  for (const Case& c :
       {Case{exact, 100, true}, Case{exact, 99, false}, Case{"/proc/self/status", 16, false}}) {
    auto text = read_text_file(c.path, c.max_bytes);
    if (c.read) {
      ASSERT_TRUE(text) << c.path << " " << c.max_bytes << ": " << text.error();
      EXPECT_EQ(text->size(), c.max_bytes);
    } else {
      ASSERT_FALSE(text) << c.path << " " << c.max_bytes;
      EXPECT_EQ(text.error(), "„" + c.path.string() + "“ ist größer als " +
                                  std::to_string(c.max_bytes) + " Bytes und wird nicht gelesen.");
    }
  }
}

TEST(ReadFile, MissingFileGivesTheSystemText) {
  TempFolder folder;
  auto text = read_text_file(folder.path() / "absent");
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace qh::files
