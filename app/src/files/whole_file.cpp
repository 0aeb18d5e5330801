#include "app/src/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/src/files/quoted_path.h"
#include "core/src/sys/random.h"
#include "platform/src/os_error.h"

namespace qh::files {

namespace {

constexpr int kNameAttempts = 16;
constexpr std::string_view kTemporaryMarker = ".tmp-";
constexpr std::size_t kNoiseBytes = 8;
constexpr std::string_view kHex = "0123456789abcdef";

std::unexpected<std::string> os_failure(int code) {
  return std::unexpected(platform::os_error_text(code));
}

// Closes a descriptor once, on every path out of a function.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the error of close, which can carry a late write failure.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// A name that no other writer picks: the target's name behind a dot, plus 64 random bits.
std::expected<std::filesystem::path, int> temporary_name(const std::filesystem::path& target) {
  std::uint8_t noise[kNoiseBytes];
  // The system source fails only through getrandom(2), whose errno is still set.
  if (!sys::system_random().fill(noise)) return std::unexpected(errno);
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

void sync_folder(const std::filesystem::path& folder) {
  Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

// Fills the temporary file completely and makes its content durable before the rename.
int fill_temporary(Descriptor& fd, std::span<const std::uint8_t> bytes) {
  // The mode given to open is narrowed by the umask; the file must be exactly 0600.
  if (::fchmod(fd.get(), 0600) != 0) return errno;
  if (int error = write_all(fd.get(), bytes)) return error;
  if (::fsync(fd.get()) != 0) return errno;
  return fd.close();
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
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return os_failure(errno);
  struct stat info {};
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

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::span<const std::uint8_t> bytes) {
  std::filesystem::path temporary;
  int fd_number = -1;
  for (int attempt = 0; attempt < kNameAttempts && fd_number < 0; ++attempt) {
    auto name = temporary_name(target);
    if (!name) return os_failure(name.error());
    temporary = *name;
    fd_number = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_number < 0 && errno != EEXIST) return os_failure(errno);
  }
  if (fd_number < 0) return os_failure(EEXIST);

  Descriptor fd(fd_number);
  int error = fill_temporary(fd, bytes);
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return os_failure(error);
  }
  // From here on the new file is in place and the previous one gone: the write has happened,
  // and a failure now would make callers that undo on failure disagree with the file. Syncing
  // the folder only makes the rename durable sooner; the system writes it back in any case.
  const std::filesystem::path folder =
      target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  sync_folder(folder);
  return {};
}

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::string_view bytes) {
  return write_file_atomically(
      target, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::expected<std::vector<std::uint8_t>, std::string> read_file(const std::filesystem::path& path,
                                                                std::size_t max_bytes) {
  return read_whole<std::vector<std::uint8_t>>(path, max_bytes);
}

std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path,
                                                       std::size_t max_bytes) {
  return read_whole<std::string>(path, max_bytes);
}

}  // namespace qh::files
