#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qh::files {

// Replaces `target` with exactly `bytes`, or leaves the previous file as it was: the bytes go to
// a new temporary file (mode 0600) in the same folder, which is synced and renamed over the
// target, and then the folder itself is synced. Success means the target holds the new bytes;
// failure means the target is exactly what it was before the call (or still absent), and the
// temporary file is removed. Once the rename has happened the call succeeds: a failing sync of
// the folder after it is not reported. Errors as the display text of the file-system error.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::span<const std::uint8_t> bytes);
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::string_view bytes);

// Whether `name` is one of the temporary names that write_file_atomically gives its files: what
// a write ended part-way (a killed process) can leave behind in the target's folder.
bool is_temporary_file_name(std::string_view name);

// The largest file that read_file and read_text_file read unless told otherwise.
inline constexpr std::size_t kMaxReadBytes = std::size_t{1} << 30;

// Reads the whole file, which must be a regular file of at most `max_bytes`; the open never
// blocks (a FIFO at the path is refused, not waited on). Errors: the display text of the
// file-system error, or a German text naming the path when it is no regular file or too large.
std::expected<std::vector<std::uint8_t>, std::string> read_file(
    const std::filesystem::path& path, std::size_t max_bytes = kMaxReadBytes);
std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path,
                                                       std::size_t max_bytes = kMaxReadBytes);

}  // namespace qh::files
