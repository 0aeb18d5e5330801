#include "app/src/files/folder_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "app/src/files/data_dir.h"
#include "app/src/files/quoted_path.h"
#include "platform/src/os_error.h"
#include "platform/src/replace_file.h"

namespace qh::files {

namespace {

// Only regular files with our temporary names go: anything else in the folder is the user's.
void remove_stale_temporaries(int folder_fd) {
  const int listing_fd = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing_fd < 0) return;
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    ::close(listing_fd);
    return;
  }
  while (const dirent* entry = ::readdir(listing)) {
    if (!platform::is_temporary_file_name(entry->d_name)) continue;
    struct stat info{};
    if (::fstatat(folder_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(info.st_mode)) ::unlinkat(folder_fd, entry->d_name, 0);
  }
  ::closedir(listing);
}

std::unexpected<std::string> cannot(const std::filesystem::path& folder, std::string_view what,
                                    int code) {
  return std::unexpected("Der Datenordner " + quoted_path(folder) + " " + std::string(what) + ": " +
                         platform::os_error_text(code));
}

// The folder holds the vault and the session tokens: it must be this user's, and no one else's
// to read or to change. A folder of another user (also one that a link of ours points to) is
// refused: its owner could read the files or swap them. One of ours that others may read is
// closed to them; the files in it are 0600 already, but the names and the lock are not theirs.
std::expected<void, std::string> make_private(const std::filesystem::path& folder, int folder_fd) {
  const auto refused = [&](std::string_view why) {
    return std::unexpected("Der Datenordner " + quoted_path(folder) + " " + std::string(why) +
                           " und wird nicht benutzt.");
  };
  const uid_t user = ::geteuid();
  // A link that another user owns can be pointed elsewhere at any time.
  struct stat link{};
  if (::lstat(folder.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && link.st_uid != user &&
      link.st_uid != 0) {
    return refused("ist eine Verknüpfung, die einem anderen Benutzer gehört,");
  }
  struct stat info{};
  if (::fstat(folder_fd, &info) != 0) return cannot(folder, "lässt sich nicht öffnen", errno);
  if (info.st_uid != user) return refused("gehört einem anderen Benutzer");
  if ((info.st_mode & 077) != 0 && ::fchmod(folder_fd, 0700) != 0) {
    return cannot(folder, "lässt sich nicht auf 0700 beschränken", errno);
  }
  return {};
}

}  // namespace

std::expected<DataFolderLock, std::string> lock_data_folder(const std::filesystem::path& folder) {
  if (auto made = create_folders(folder); !made) {
    return std::unexpected("Der Datenordner " + quoted_path(folder) +
                           " lässt sich nicht anlegen: " + made.error());
  }
  const platform::UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder_fd) return cannot(folder, "lässt sich nicht öffnen", errno);
  if (auto kept = make_private(folder, folder_fd.get()); !kept) {
    return std::unexpected(std::move(kept.error()));
  }
  // Close-on-exec: a restart re-executes this process, and a program it launches (the browser)
  // must not keep the folder locked after we are gone.
  platform::UniqueFd lock_fd(::openat(folder_fd.get(), kLockFileName,
                                      O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
  if (!lock_fd) return cannot(folder, "lässt sich nicht sperren", errno);
  int locked;
  do {
    locked = ::flock(lock_fd.get(), LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) {
      return std::unexpected("Der Datenordner " + quoted_path(folder) +
                             " wird schon von einem anderen Quillhaven-Prozess benutzt.");
    }
    return cannot(folder, "lässt sich nicht sperren", error);
  }
  remove_stale_temporaries(folder_fd.get());
  return DataFolderLock(std::move(lock_fd));
}

}  // namespace qh::files
