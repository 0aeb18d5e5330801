#pragma once

#include <filesystem>
#include <string>

namespace qh::files {

// A path as our German file texts show it, in German quotation marks.
std::string quoted_path(const std::filesystem::path& path);

}  // namespace qh::files
