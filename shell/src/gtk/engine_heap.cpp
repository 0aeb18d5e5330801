#include "shell/src/gtk/engine_heap.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace qh::shell {
namespace {

// The engine's switch to the system allocator, which it only tests for being set; the value
// tells the run that set it from a user's own.
constexpr const char* kSwitch = "Malloc";
constexpr const char* kOurs = "quillhaven";

}  // namespace

void allocate_engine_memory_through_malloc(char** argv) {
  if (const char* value = std::getenv(kSwitch); value != nullptr) {
    if (std::strcmp(value, kOurs) == 0) unsetenv(kSwitch);
    return;
  }
  // By the program's own path, not /proc/self/exe: the process is named after the file run.
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return;
  setenv(kSwitch, kOurs, 1);
  execv(self.c_str(), argv);
  // Not executable again: the engine's allocator it is.
  unsetenv(kSwitch);
}

}  // namespace qh::shell
