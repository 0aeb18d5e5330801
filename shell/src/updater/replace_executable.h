#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace qh::shell {

// Replaces the executable at `path` with `bytes` so that it is at every moment either the old
// file or the whole new one: a temporary file beside it, given the old file's mode, is written,
// synced and renamed over it, and then the folder is synced (platform::replace_file). When
// `path` is a symbolic link, the file it names is replaced in its own folder and the link stays.
// A folder that cannot be written (an install for all users) is refused before anything is
// created; on any failure the temporary file is removed and the executable is untouched.
std::expected<void, std::string> replace_executable(const std::filesystem::path& path,
                                                    std::span<const std::uint8_t> bytes);

}  // namespace qh::shell
