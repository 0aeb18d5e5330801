#include "shell/src/updater/replace_executable.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/src/os_error.h"
#include "platform/src/replace_file.h"

namespace qh::shell {
namespace {

std::string failure(std::string_view what, int code) {
  return "Cannot install the update: " + std::string(what) + ": " + platform::os_message(code);
}

std::string failure_text(const platform::ReplaceFailure& failed) {
  const std::string path = failed.path.string();
  switch (failed.step) {
    case platform::ReplaceStep::FindTarget:
      return failure(path, failed.code);
    case platform::ReplaceStep::Create:
      return failure("cannot create a file in " + path, failed.code);
    case platform::ReplaceStep::Write:
      return failure("cannot write " + path, failed.code);
    case platform::ReplaceStep::Rename:
      return failure("cannot replace " + path, failed.code);
  }
  return failure(path, failed.code);
}

}  // namespace

std::expected<void, std::string> replace_executable(const std::filesystem::path& path,
                                                    std::span<const std::uint8_t> bytes) {
  // A program started through a link (a folder of links on the search path) is updated where
  // the link points, and the link keeps working.
  auto found = platform::replaced_file(path);
  if (!found) return std::unexpected(failure(path.string(), found.error()));
  const std::filesystem::path& target = *found;
  struct stat old{};
  if (::stat(target.c_str(), &old) != 0) return std::unexpected(failure(target.string(), errno));
  if (!S_ISREG(old.st_mode)) {
    return std::unexpected("Cannot install the update: " + target.string() +
                           " is not a regular file");
  }
  const std::filesystem::path folder = target.parent_path();
  if (::access(folder.c_str(), W_OK) != 0) {
    if (errno == EACCES || errno == EROFS || errno == EPERM) {
      return std::unexpected("Cannot install the update: the folder " + folder.string() +
                             " is not writable for this user; a program installed for all "
                             "users is updated by the system's package manager");
    }
    return std::unexpected(failure(folder.string(), errno));
  }
  auto replaced = platform::replace_file(target, bytes, old.st_mode & 07777);
  if (!replaced) return std::unexpected(failure_text(replaced.error()));
  return {};
}

}  // namespace qh::shell
