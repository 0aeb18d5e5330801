#include "shell/src/gtk/frame_memory.h"

#include <malloc.h>

#include <string>

#include "shell/src/gtk/own_environment.h"

namespace qh::shell {
namespace {

constexpr int kLargestHeapBlock = 32 << 20;
constexpr int kFreeHeapKept = 128 << 20;

}  // namespace

void keep_freed_memory_for_reuse() {
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  mallopt(M_TRIM_THRESHOLD, kFreeHeapKept);
  // Read by the dynamic loader when a helper process starts, as mallopt is not.
  const std::string tunables = "glibc.malloc.mmap_threshold=" + std::to_string(kLargestHeapBlock) +
                               ":glibc.malloc.trim_threshold=" + std::to_string(kFreeHeapKept);
  set_own_variable("GLIBC_TUNABLES", tunables.c_str());
}

}  // namespace qh::shell
