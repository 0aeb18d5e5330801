#include "core/src/sys/wipe.h"

#include <string.h>

namespace qh::sys {

namespace {

// Deeper than the commands go: the deepest, an unlock that reads the vault file through a
// 16 KiB buffer and derives a key, reaches about 26 KiB below the dispatcher in a debug build.
// Costs a few microseconds.
constexpr std::size_t kScrubbedStackBytes = 64 * 1024;

}  // namespace

void wipe(void* data, std::size_t size) {
  if (size != 0) ::explicit_bzero(data, size);
}

void wipe_key(std::span<std::uint8_t, kKeyBytes> key) {
  wipe(key.data(), key.size());
}

void wipe(std::string& text) {
  // Growing within the capacity never moves the buffer, and makes every byte of it ours.
  text.resize(text.capacity());
  wipe(text.data(), text.size());
  text.clear();
}

// Not inlined, so that its frame lies below the caller's, over the frames that went before.
[[gnu::noinline]] void scrub_stack() {
  char region[kScrubbedStackBytes];
  wipe(region, sizeof region);
  // The array counts as read, so neither it nor its wiping can be optimised away.
  asm volatile("" : : "r"(region) : "memory");
}

}  // namespace qh::sys
