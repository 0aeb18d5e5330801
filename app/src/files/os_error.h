#pragma once

#include <filesystem>
#include <string>

namespace qh::files {

// The display text of a failed system call: the C library's message for `code`, then
// " (os error N)". This is the text the page shows for every file failure.
std::string os_error_text(int code);

// A path as our German file texts show it, in German quotation marks.
std::string quoted_path(const std::filesystem::path& path);

}  // namespace qh::files
