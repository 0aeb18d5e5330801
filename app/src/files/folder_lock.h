#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/src/unique_fd.h"

namespace qh::files {

// The one process that works on a data folder: it holds an exclusive lock on a file in the
// folder for as long as this value lives. Two processes that both saved into one folder would
// each write over the other's file, so an acknowledged save of one could vanish.
class DataFolderLock {
 public:
  DataFolderLock(DataFolderLock&&) noexcept = default;
  DataFolderLock& operator=(DataFolderLock&&) noexcept = default;

 private:
  friend std::expected<DataFolderLock, std::string> lock_data_folder(
      const std::filesystem::path& folder);
  explicit DataFolderLock(platform::UniqueFd fd) : fd_(std::move(fd)) {}
  platform::UniqueFd fd_;
};

// The name of the lock file inside the data folder. It is never removed: a lock file that is
// deleted and made anew lets two processes hold "the" lock at once.
inline constexpr const char* kLockFileName = "instance.lock";

// Creates `folder` (as create_folders does), makes sure it is this user's own and closed to
// everyone else (mode 0700, tightened when it was wider), takes its lock without waiting, and
// then removes what earlier writes that never finished left in it (only files named as
// write_file_atomically names its temporary files). German errors: the folder cannot be made,
// opened or closed to others, it (or the link to it) belongs to another user, or another
// process holds the lock.
std::expected<DataFolderLock, std::string> lock_data_folder(const std::filesystem::path& folder);

}  // namespace qh::files
