#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace qh::files {

// `file_name` inside the data folder `folder`, which is created first with every missing parent
// (as create_folders does). Errors: the display text of the file-system error.
std::expected<std::filesystem::path, std::string> data_file_path(
    const std::filesystem::path& folder, std::string_view file_name);

// Creates `folder` and every missing parent, each new one with mode 0700; an existing folder is
// no error. Errors as the display text of the file-system error.
std::expected<void, std::string> create_folders(const std::filesystem::path& folder);

}  // namespace qh::files
