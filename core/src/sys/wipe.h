#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qh::sys {

// Overwrites `bytes` with zeros through volatile stores, one byte at a time, so the compiler
// cannot drop the stores although the memory is not read again.
void wipe(std::span<std::uint8_t> bytes);
void wipe(std::span<char> bytes);

}  // namespace qh::sys
