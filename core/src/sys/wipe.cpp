#include "core/src/sys/wipe.h"

namespace qh::sys {

void wipe(std::span<std::uint8_t> bytes) {
  volatile std::uint8_t* p = bytes.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

void wipe(std::span<char> bytes) {
  volatile char* p = bytes.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

void wipe_key(std::span<std::uint8_t, kKeyBytes> key) {
  wipe(std::span<std::uint8_t>(key));
}

}  // namespace qh::sys
