#include "app/src/files/quoted_path.h"

namespace qh::files {

std::string quoted_path(const std::filesystem::path& path) {
  return "„" + path.string() + "“";
}

}  // namespace qh::files
