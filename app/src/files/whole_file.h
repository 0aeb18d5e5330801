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
// target, and then the folder itself is synced. On failure the temporary file is removed.
// Errors as the display text of the file-system error.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::span<const std::uint8_t> bytes);
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::string_view bytes);

// Reads the whole file. Errors as the display text of the file-system error.
std::expected<std::vector<std::uint8_t>, std::string> read_file(const std::filesystem::path& path);
std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path);

}  // namespace qh::files
