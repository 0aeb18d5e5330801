#include "app/src/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/src/files/os_error.h"
#include "core/src/sys/random.h"

namespace qh::files {

namespace {

constexpr int kNameAttempts = 16;

std::unexpected<std::string> os_failure(int code) {
  return std::unexpected(os_error_text(code));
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
  std::uint8_t noise[8];
  // The system source fails only through getrandom(2), whose errno is still set.
  if (!sys::system_random().fill(noise)) return std::unexpected(errno);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = "." + target.filename().string() + ".tmp-";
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

int sync_folder(const std::filesystem::path& folder) {
  Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return errno;
  // Some file systems cannot sync a folder; the rename has happened all the same.
  if (::fsync(fd.get()) != 0 && errno != EINVAL) return errno;
  return fd.close();
}

// Fills the temporary file completely and makes its content durable before the rename.
int fill_temporary(Descriptor& fd, std::span<const std::uint8_t> bytes) {
  // The mode given to open is narrowed by the umask; the file must be exactly 0600.
  if (::fchmod(fd.get(), 0600) != 0) return errno;
  if (int error = write_all(fd.get(), bytes)) return error;
  if (::fsync(fd.get()) != 0) return errno;
  return fd.close();
}

template <typename Container>
std::expected<Container, std::string> read_whole(const std::filesystem::path& path) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return os_failure(errno);
  Container content;
  struct stat info {};
  if (::fstat(fd.get(), &info) == 0 && info.st_size > 0) {
    content.reserve(static_cast<std::size_t>(info.st_size));
  }
  char chunk[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_failure(errno);
    }
    if (n == 0) break;
    content.insert(content.end(), chunk, chunk + n);
  }
  return content;
}

}  // namespace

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
  // The new content is in place from here on; only its durability can still fail.
  const std::filesystem::path folder =
      target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  if (int sync_error = sync_folder(folder)) return os_failure(sync_error);
  return {};
}

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::string_view bytes) {
  return write_file_atomically(
      target, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::expected<std::vector<std::uint8_t>, std::string> read_file(const std::filesystem::path& path) {
  return read_whole<std::vector<std::uint8_t>>(path);
}

std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path) {
  return read_whole<std::string>(path);
}

}  // namespace qh::files
