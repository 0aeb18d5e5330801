#include "platform/src/replace_file.h"

#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "harness/run_in_child.h"
#include "harness/temp_folder.h"

namespace qh::platform {
namespace {

using testing::names_in;
using testing::TempFolder;
namespace fs = std::filesystem;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

mode_t mode_of(const fs::path& path) {
  struct stat info{};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(ReplaceFile, TheFileGetsExactlyTheModeGivenWhateverTheUmask) {
  TempFolder folder;
  for (const mode_t mode : {mode_t{0600}, mode_t{0755}, mode_t{0700}}) {
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0177}}) {
      const fs::path fresh = folder.path() / "fresh";
      const fs::path replaced = folder.path() / "replaced";
      fs::remove(fresh);
      write(replaced, "a much longer old content");
      ASSERT_EQ(::chmod(replaced.c_str(), 0644), 0);
      const mode_t previous = ::umask(mask);
      const auto made = replace_file(fresh, bytes_of("new"), mode);
      const auto over = replace_file(replaced, bytes_of("new"), mode);
      ::umask(previous);
      ASSERT_TRUE(made && over) << std::oct << mode << " umask " << mask;
      for (const auto& path : {fresh, replaced}) {
        EXPECT_EQ(mode_of(path), mode) << path << " umask " << std::oct << mask;
        EXPECT_EQ(contents(path), "new") << path;
      }
    }
  }
  EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"fresh", "replaced"}));
}

// A layout of links: the path that is replaced, the file it ends at, and what each link reads.
struct LinkLayout {
  const char* label;
  // Made in a fresh folder: "files/vault" is the file, "links/..." the links.
  std::vector<std::pair<const char*, const char*>> links;  // link, what it points to
  const char* replaced;
};

void PrintTo(const LinkLayout& layout, std::ostream* out) {
  *out << layout.label;
}

class LinkedTarget : public ::testing::TestWithParam<LinkLayout> {};

// The link stays a link and the file it ends at gets the new bytes, replaced in its own folder:
// nothing is left beside the link, nothing beside the file but the file.
TEST_P(LinkedTarget, TheLinkStaysAndTheFileItNamesIsReplaced) {
  TempFolder root;
  fs::create_directories(root.path() / "files");
  fs::create_directories(root.path() / "links" / "more");
  const fs::path file = root.path() / "files" / "vault";
  write(file, "old content, longer than the new");
  std::vector<std::pair<fs::path, fs::path>> made;
  for (const auto& [link, points_to] : GetParam().links) {
    fs::path target = points_to;
    if (target.is_absolute()) target = root.path() / target.relative_path();
    fs::create_symlink(target, root.path() / link);
    made.emplace_back(root.path() / link, target);
  }
  const auto replaced = replace_file(root.path() / GetParam().replaced, bytes_of("new"), 0600);
  ASSERT_TRUE(replaced) << std::strerror(replaced.error().code);
  EXPECT_EQ(contents(file), "new");
  EXPECT_EQ(mode_of(file), 0600u);
  for (const auto& [link, target] : made) {
    EXPECT_TRUE(fs::is_symlink(link)) << link;
    EXPECT_EQ(fs::read_symlink(link), target) << link;
  }
  EXPECT_EQ(names_in(root.path() / "files"), std::vector<std::string>{"vault"});
  for (const auto& name : names_in(root.path() / "links")) {
    EXPECT_FALSE(is_temporary_file_name(name)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LinkedTarget,
    ::testing::Values(
        LinkLayout{"into_another_folder", {{"links/vault", "/files/vault"}}, "links/vault"},
        LinkLayout{"relative", {{"links/vault", "../files/vault"}}, "links/vault"},
        LinkLayout{"chain",
                   {{"links/more/second", "../../files/vault"},
                    {"links/first", "more/second"},
                    {"links/vault", "/links/first"}},
                   "links/vault"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ReplaceFile, ALinkThatLeadsNowhereIsRefusedAndNothingIsMade) {
  TempFolder root;
  const fs::path link = root.path() / "vault";
  const fs::path loop = root.path() / "loop";
  fs::create_symlink(root.path() / "gone" / "vault", link);
  fs::create_symlink("loop", loop);
  struct Case {
    fs::path path;
    int code;
  };
  for (const Case& c : {Case{link, ENOENT}, Case{loop, ELOOP}}) {
    const auto replaced = replace_file(c.path, bytes_of("new"), 0600);
    ASSERT_FALSE(replaced) << c.path;
    EXPECT_EQ(replaced.error().step, ReplaceStep::FindTarget);
    EXPECT_EQ(replaced.error().code, c.code) << std::strerror(replaced.error().code);
    EXPECT_EQ(replaced.error().path, c.path);
  }
  EXPECT_EQ(fs::read_symlink(link), root.path() / "gone" / "vault");
  EXPECT_EQ(names_in(root.path()), (std::vector<std::string>{"loop", "vault"}));
}

// Runs `body` in a child process that has a tmpfs of its own on `mount_point`, in a mount
// namespace of the child alone, so that the mount ends with it. The body's answer ("" when all
// held), or "skip: " and why no file system could be mounted here.
std::string with_own_tmpfs(const fs::path& mount_point, const std::function<std::string()>& body) {
  const testing::ChildOutcome outcome = testing::run_in_child([&] {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=1m,mode=0700") != 0) {
      return std::string("skip: no file system of its own can be mounted here (") +
             std::strerror(errno) + ")";
    }
    return body();
  });
  if (!outcome.ended_normally()) return "the child ended abnormally";
  return outcome.answer;
}

// What must hold after a replace through `link` of the file `file` in another file system.
std::string replaced_across(const fs::path& link, const fs::path& file) {
  write(file, "old content on another file system");
  std::error_code ignored;
  fs::remove(link, ignored);
  fs::create_symlink(file, link);
  const auto replaced = replace_file(link, bytes_of("new"), 0600);
  if (!replaced) return std::string("failed: ") + std::strerror(replaced.error().code);
  std::string wrong;
  if (contents(file) != "new") wrong += "the file does not hold the new bytes; ";
  if (!fs::is_symlink(link) || fs::read_symlink(link) != file) wrong += "the link changed; ";
  if (names_in(file.parent_path()) != std::vector<std::string>{file.filename().string()}) {
    wrong += "something was left beside the file; ";
  }
  return wrong;
}

bool is_tmpfs(const fs::path& path) {
  struct statfs info{};
  return ::statfs(path.c_str(), &info) == 0 && info.f_type == TMPFS_MAGIC;
}

// A rename cannot cross file systems: the temporary file must lie beside the file, not beside
// the link. A tmpfs is mounted for the test when the system allows it; else /dev/shm serves.
TEST(ReplaceFile, ALinkIntoAnotherFileSystemReplacesTheFileThere) {
  TempFolder root;
  const fs::path mount_point = root.path() / "mounted";
  fs::create_directory(mount_point);
  const fs::path link = root.path() / "vault";
  std::string answer = with_own_tmpfs(mount_point, [&] {
    if (!is_tmpfs(mount_point)) return std::string("the mount is no tmpfs");
    return replaced_across(link, mount_point / "vault");
  });
  if (answer.starts_with("skip: ")) {
    struct stat shm{};
    struct stat here{};
    if (!is_tmpfs("/dev/shm") || ::stat("/dev/shm", &shm) != 0 ||
        ::stat(root.path().c_str(), &here) != 0 || shm.st_dev == here.st_dev) {
      GTEST_SKIP() << answer.substr(6) << ", and /dev/shm is no tmpfs apart from " << root.path();
    }
    std::string pattern = "/dev/shm/qh-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    answer = replaced_across(link, fs::path(pattern) / "vault");
    fs::remove_all(pattern);
  }
  EXPECT_EQ(answer, "");
}

// A file system that holds the file but takes no new one: the replace fails before anything
// changes, and says which step it was.
TEST(ReplaceFile, AFileThatCannotBeReplacedStaysAsItWasAndSoDoesTheLink) {
  TempFolder root;
  const fs::path mount_point = root.path() / "mounted";
  fs::create_directory(mount_point);
  const fs::path link = root.path() / "vault";
  const fs::path file = mount_point / "vault";
  const std::string answer = with_own_tmpfs(mount_point, [&]() -> std::string {
    write(file, "old");
    if (::mount(nullptr, mount_point.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      return std::string("skip: cannot make the mount read-only (") + std::strerror(errno) + ")";
    }
    fs::create_symlink(file, link);
    const auto replaced = replace_file(link, bytes_of("new"), 0600);
    if (replaced) return "the replace succeeded on a read-only file system";
    std::string wrong;
    if (replaced.error().step != ReplaceStep::Create || replaced.error().code != EROFS ||
        replaced.error().path != mount_point) {
      wrong += std::string("another failure: ") + std::strerror(replaced.error().code) + "; ";
    }
    if (contents(file) != "old") wrong += "the file changed; ";
    if (fs::read_symlink(link) != file) wrong += "the link changed; ";
    return wrong;
  });
  if (answer.starts_with("skip: ")) GTEST_SKIP() << answer.substr(6);
  EXPECT_EQ(answer, "");
  EXPECT_EQ(names_in(root.path()), (std::vector<std::string>{"mounted", "vault"}));
}

}  // namespace
}  // namespace qh::platform
