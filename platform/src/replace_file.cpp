#include "platform/src/replace_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/src/unique_fd.h"

namespace qh::platform {

namespace {

constexpr int kNameAttempts = 16;
constexpr std::string_view kTemporaryMarker = ".tmp-";
constexpr std::size_t kNoiseBytes = 8;
constexpr std::string_view kHex = "0123456789abcdef";

std::unexpected<ReplaceFailure> failed(ReplaceStep step, int code,
                                       const std::filesystem::path& path) {
  return std::unexpected(ReplaceFailure{step, code, path});
}

// A name that no other writer picks: the target's name behind a dot, plus 64 random bits.
std::expected<std::filesystem::path, int> temporary_name(const std::filesystem::path& target) {
  std::uint8_t noise[kNoiseBytes];
  ssize_t got;
  do {
    got = ::getrandom(noise, sizeof noise, 0);
  } while (got < 0 && errno == EINTR);
  if (got != static_cast<ssize_t>(sizeof noise)) return std::unexpected(got < 0 ? errno : EIO);
  std::string name = "." + target.filename().string() + std::string(kTemporaryMarker);
  for (std::uint8_t byte : noise) {
    name += kHex[byte >> 4];
    name += kHex[byte & 0xf];
  }
  return target.parent_path() / name;
}

int write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return 0;
}

// Fills the temporary file completely and makes its content durable before the rename.
int fill_temporary(UniqueFd fd, std::span<const std::uint8_t> bytes, mode_t mode) {
  // The mode given to open is narrowed by the umask; the file must have exactly `mode`.
  if (::fchmod(fd.get(), mode) != 0) return errno;
  if (int error = write_all(fd.get(), bytes)) return error;
  if (::fsync(fd.get()) != 0) return errno;
  // The error of close can carry a late write failure.
  return ::close(fd.release()) == 0 ? 0 : errno;
}

void sync_folder(const std::filesystem::path& folder) {
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
}

}  // namespace

std::expected<std::filesystem::path, int> replaced_file(const std::filesystem::path& path) {
  struct stat info{};
  // Whatever keeps us from looking (no such file yet, a file in place of a folder) shows up
  // again, with its own error, when the temporary file is made.
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::unexpected(errno);
  std::filesystem::path target(resolved);
  std::free(resolved);
  return target;
}

bool is_temporary_file_name(std::string_view name) {
  constexpr std::size_t kNoiseDigits = 2 * kNoiseBytes;
  if (name.size() < 2 + kTemporaryMarker.size() + kNoiseDigits || name.front() != '.') {
    return false;
  }
  const std::string_view noise = name.substr(name.size() - kNoiseDigits);
  const std::string_view rest = name.substr(0, name.size() - kNoiseDigits);
  return rest.ends_with(kTemporaryMarker) &&
         noise.find_first_not_of(kHex) == std::string_view::npos;
}

std::expected<void, ReplaceFailure> replace_file(const std::filesystem::path& path,
                                                 std::span<const std::uint8_t> bytes, mode_t mode) {
  auto found = replaced_file(path);
  if (!found) return failed(ReplaceStep::FindTarget, found.error(), path);
  const std::filesystem::path& target = *found;
  const std::filesystem::path folder =
      target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();

  std::filesystem::path temporary;
  UniqueFd fd;
  for (int attempt = 0; attempt < kNameAttempts && !fd; ++attempt) {
    auto name = temporary_name(target);
    if (!name) return failed(ReplaceStep::Create, name.error(), folder);
    temporary = std::move(*name);
    fd.reset(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd && errno != EEXIST) return failed(ReplaceStep::Create, errno, folder);
  }
  if (!fd) return failed(ReplaceStep::Create, EEXIST, folder);

  if (int error = fill_temporary(std::move(fd), bytes, mode)) {
    ::unlink(temporary.c_str());
    return failed(ReplaceStep::Write, error, temporary);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return failed(ReplaceStep::Rename, error, target);
  }
  // From here on the new file is in place and the previous one gone: the replace has happened,
  // and a failure now would make callers that undo on failure disagree with the file. Syncing
  // the folder only makes the rename durable sooner; the system writes it back in any case.
  sync_folder(folder);
  return {};
}

}  // namespace qh::platform
