#include "app/src/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/src/files/quoted_path.h"
#include "platform/src/os_error.h"
#include "platform/src/replace_file.h"
#include "platform/src/unique_fd.h"

namespace qh::files {

namespace {

std::unexpected<std::string> os_failure(int code) {
  return std::unexpected(platform::os_error_text(code));
}

std::string size_text(std::size_t bytes) {
  constexpr std::size_t kGiB = std::size_t{1} << 30;
  if (bytes >= kGiB && bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GiB";
  return std::to_string(bytes) + " Bytes";
}

// Only a regular file is read: a FIFO would block every command behind the read, and a device
// such as /dev/zero never ends. The open itself must not block, so it is non-blocking and the
// kind of file is taken from the opened descriptor, not from the path a moment earlier.
template <typename Container>
std::expected<Container, std::string> read_whole(const std::filesystem::path& path,
                                                 std::size_t max_bytes) {
  const platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return os_failure(errno);
  struct stat info{};
  if (::fstat(fd.get(), &info) != 0) return os_failure(errno);
  if (!S_ISREG(info.st_mode)) {
    return std::unexpected(quoted_path(path) +
                           " ist keine gewöhnliche Datei und wird nicht gelesen.");
  }
  const auto too_large = [&] {
    return std::unexpected(quoted_path(path) + " ist größer als " + size_text(max_bytes) +
                           " und wird nicht gelesen.");
  };
  if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) return too_large();
  Container content;
  content.reserve(static_cast<std::size_t>(info.st_size));
  // The size can change under us (a file that grows, or one that reports none), so the bound
  // holds for what is read, not only for what fstat said.
  char chunk[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_failure(errno);
    }
    if (n == 0) break;
    if (static_cast<std::size_t>(n) > max_bytes - content.size()) return too_large();
    content.insert(content.end(), chunk, chunk + n);
  }
  return content;
}

}  // namespace

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::span<const std::uint8_t> bytes) {
  // Vault data and session tokens are for this user alone.
  auto replaced = platform::replace_file(target, bytes, 0600);
  if (!replaced) return os_failure(replaced.error().code);
  return {};
}

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::string_view bytes) {
  return write_file_atomically(
      target, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::expected<std::vector<std::uint8_t>, std::string> read_binary_file(
    const std::filesystem::path& path, std::size_t max_bytes) {
  return read_whole<std::vector<std::uint8_t>>(path, max_bytes);
}

std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path,
                                                       std::size_t max_bytes) {
  return read_whole<std::string>(path, max_bytes);
}

}  // namespace qh::files
