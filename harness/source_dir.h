#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace qh::testing {

// The source tree, for tests that read files kept there. CTest names it in QH_SOURCE_DIR; a test
// binary run on its own needs it set by hand, and fails saying so rather than reading whatever
// the current folder holds.
inline std::filesystem::path source_dir() {
  const char* dir = std::getenv("QH_SOURCE_DIR");
  if (dir == nullptr || *dir == '\0') {
    throw std::runtime_error(
        "QH_SOURCE_DIR is not set: run the test through ctest, or set it to the source folder");
  }
  return dir;
}

}  // namespace qh::testing
