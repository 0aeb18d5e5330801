#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

namespace qh::sys {

// The operating system's cryptographic random source, behind an interface so that tests can
// replace it (a fixed stream for golden files, a failing one for RandomUnavailable paths).
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Fills `out` completely, or fails (and `out` must then not be used).
  virtual bool fill(std::span<std::uint8_t> out) = 0;
};

// getrandom(2): blocks until the kernel's pool is initialised, retries on EINTR.
class SystemRandom final : public RandomSource {
 public:
  bool fill(std::span<std::uint8_t> out) override;
};

// The process-wide system source.
RandomSource& system_random();

}  // namespace qh::sys
