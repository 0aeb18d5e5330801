#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string_view>

namespace qh::platform {

// The step of a replace that failed, for callers that word each step in their own texts.
enum class ReplaceStep {
  FindTarget,  // following a symbolic link to the file it names
  Create,      // making the temporary file beside the target
  Write,       // giving it its mode, filling it, syncing and closing it
  Rename,      // putting it in place of the target
};

struct ReplaceFailure {
  ReplaceStep step;
  int code;  // the errno of the step
  // What the step worked on: the link, the target's folder, the temporary file or the target.
  std::filesystem::path path;
};

// The file that a replace of `path` writes. A symbolic link is followed to the end of its chain
// (a relative link counts from the folder it lies in), so that the link stays a link and the
// file it names gets the new bytes; anything else, also a path where nothing is yet, is `path`
// itself. Errors: the errno of following the link, ENOENT for a dangling one.
std::expected<std::filesystem::path, int> replaced_file(const std::filesystem::path& path);

// Replaces the file at `path` (see replaced_file) with exactly `bytes`, or leaves it as it was:
// the bytes go to a new temporary file beside the target, which gets `mode` (whatever the
// umask), is synced and renamed over the target; then the folder itself is synced. Success
// means the target holds the new bytes; failure means it is exactly what it was before the call
// (or still absent), and the temporary file is removed. Once the rename has happened the call
// succeeds: a failing sync of the folder after it is not reported.
std::expected<void, ReplaceFailure> replace_file(const std::filesystem::path& path,
                                                 std::span<const std::uint8_t> bytes, mode_t mode);

// Whether `name` is one of the names replace_file gives its temporary files: what a replace
// ended part-way (a killed process) can leave beside the target.
bool is_temporary_file_name(std::string_view name);

}  // namespace qh::platform
