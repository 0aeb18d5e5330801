#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/src/ipc/app_handle.h"

namespace qh::files {

// The per-user data folder that holds the vault file and the session file, created with every
// missing parent (each new folder mode 0700). Errors: "unknown path" when the handle knows no
// folder, else the display text of the file-system error.
std::expected<std::filesystem::path, std::string> data_dir(const shell::AppHandle& app);

// `file_name` inside the data folder, which data_dir() creates first; errors as data_dir's.
std::expected<std::filesystem::path, std::string> data_file_path(const shell::AppHandle& app,
                                                                 std::string_view file_name);

// Creates `folder` and every missing parent, each new one with mode 0700; an existing folder is
// no error. Errors as the display text of the file-system error.
std::expected<void, std::string> create_folders(const std::filesystem::path& folder);

}  // namespace qh::files
