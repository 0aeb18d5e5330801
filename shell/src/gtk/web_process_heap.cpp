#include "shell/src/gtk/web_process_heap.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace qh::shell {
namespace {

// The engine's switch to malloc, which it only tests for being set.
constexpr const char* kEngineSwitch = "Malloc";
constexpr const char* kEngineValue = "1";
// The C library's settings: each freed block filled with this byte (and each new one with its
// complement), and no per-thread cache of freed blocks, which would skip the fill.
constexpr const char* kLibrarySettings = "GLIBC_TUNABLES";
constexpr std::string_view kFillAndNoCache = "glibc.malloc.perturb=165:glibc.malloc.tcache_count=0";

}  // namespace

void wipe_freed_memory_in_engine_processes() {
  setenv(kEngineSwitch, kEngineValue, 0);
  const char* current = std::getenv(kLibrarySettings);
  std::string settings = current != nullptr ? current : "";
  // A restart of the program executes it again with this environment.
  if (settings.find(kFillAndNoCache) != std::string::npos) return;
  if (!settings.empty()) settings += ':';
  settings += kFillAndNoCache;
  setenv(kLibrarySettings, settings.c_str(), 1);
}

}  // namespace qh::shell
