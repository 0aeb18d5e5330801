#include "core/src/sys/random.h"

#include <sys/random.h>

#include <cerrno>

namespace qh::sys {

bool SystemRandom::fill(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

RandomSource& system_random() {
  static SystemRandom source;
  return source;
}

}  // namespace qh::sys
