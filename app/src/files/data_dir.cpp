#include "app/src/files/data_dir.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/src/os_error.h"

namespace qh::files {

namespace {

bool is_folder(const std::filesystem::path& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::expected<void, std::string> create_folders(const std::filesystem::path& folder) {
  // Walk down from the root so that every folder we create gets 0700, not just the last one.
  std::filesystem::path target = folder.lexically_normal();
  if (!target.has_filename()) target = target.parent_path();
  std::filesystem::path partial;
  for (const auto& part : target) {
    if (part.empty()) continue;
    partial /= part;
    if (partial == partial.root_path()) continue;
    if (::mkdir(partial.c_str(), 0700) == 0) continue;
    const int error = errno;
    if (error != EEXIST) return std::unexpected(platform::os_error_text(error));
    // A file in the middle of the path shows up as "not a directory" one step further down.
    if (partial == target && !is_folder(partial))
      return std::unexpected(platform::os_error_text(error));
  }
  return {};
}

std::expected<std::filesystem::path, std::string> data_file_path(
    const std::filesystem::path& folder, std::string_view file_name) {
  if (auto made = create_folders(folder); !made) return std::unexpected(std::move(made.error()));
  return folder / file_name;
}

}  // namespace qh::files
