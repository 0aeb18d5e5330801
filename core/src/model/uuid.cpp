#include "core/src/model/uuid.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace qh::vault {

std::expected<std::string, VaultError> new_uuid_v4(sys::RandomSource& random) {
  std::array<std::uint8_t, 16> bytes;
  if (!random.fill(bytes)) return std::unexpected(VaultError::random_unavailable());
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant 10

  constexpr std::string_view kHex = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0x0F];
  }
  return out;
}

}  // namespace qh::vault
