#include "shell/src/updater/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qh::shell {
namespace {

std::string failure(std::string_view what, int code) {
  return "Cannot install the update: " + std::string(what) + ": " + std::strerror(code);
}

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

// Removes the temporary file unless it has been renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int open() {
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) kept_ = true;  // nothing was created
    return fd_;
  }
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  void keep() { kept_ = true; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

}  // namespace

std::expected<void, std::string> replace_executable(const std::filesystem::path& target,
                                                    std::span<const std::uint8_t> bytes) {
  struct stat old {};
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

  TemporaryFile temporary(
      (folder / ("." + target.filename().string() + ".update-XXXXXX")).string());
  const int fd = temporary.open();
  if (fd < 0) return std::unexpected(failure("cannot create a file in " + folder.string(), errno));
  if (::fchmod(fd, old.st_mode & 07777) != 0) {
    return std::unexpected(failure(temporary.path(), errno));
  }
  if (!write_all(fd, bytes) || ::fsync(fd) != 0) {
    return std::unexpected(failure("cannot write " + temporary.path(), errno));
  }
  if (!temporary.close()) return std::unexpected(failure(temporary.path(), errno));
  if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
    return std::unexpected(failure("cannot replace " + target.string(), errno));
  }
  temporary.keep();
  // The rename is durable only once the folder is synced; the new file is in place either way.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace qh::shell
