#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qh::sys {

inline constexpr std::size_t kKeyBytes = 32;

// Overwrites `bytes` with zeros through volatile stores, one byte at a time, so the compiler
// cannot drop the stores although the memory is not read again.
void wipe(std::span<std::uint8_t> bytes);
void wipe(std::span<char> bytes);

// The same for one 32-byte key, in place.
void wipe_key(std::span<std::uint8_t, kKeyBytes> key);

}  // namespace qh::sys
