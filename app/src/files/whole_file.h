#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qh::files {

// Replaces the file at `target` with exactly `bytes` (mode 0600), or leaves the previous file as
// it was, as platform::replace_file does: a symbolic link stays and the file it names is
// replaced, in that file's folder. Errors as the display text of the file-system error; a
// dangling link is "No such file or directory (os error 2)".
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::span<const std::uint8_t> bytes);
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::string_view bytes);

// The largest file that read_binary_file and read_text_file read unless told otherwise.
inline constexpr std::size_t kMaxReadBytes = std::size_t{1} << 30;

// Reads the whole file, which must be a regular file of at most `max_bytes`; the open never
// blocks (a FIFO at the path is refused, not waited on). Errors: the display text of the
// file-system error, or a German text naming the path when it is no regular file or too large.
std::expected<std::vector<std::uint8_t>, std::string> read_binary_file(
    const std::filesystem::path& path, std::size_t max_bytes = kMaxReadBytes);
std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path,
                                                       std::size_t max_bytes = kMaxReadBytes);

}  // namespace qh::files
