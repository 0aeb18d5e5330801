#include "devhost/access_token.h"

#include <array>
#include <cstdint>

#include "core/src/sys/wipe.h"

namespace qh::devhost {

std::optional<std::string> make_access_token(sys::RandomSource& random) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::array<std::uint8_t, 32> bytes{};
  if (!random.fill(bytes)) return std::nullopt;
  std::string token;
  token.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    token.push_back(kHex[b >> 4]);
    token.push_back(kHex[b & 0xf]);
  }
  sys::wipe(bytes);
  return token;
}

bool authorizes(std::string_view header_value, std::string_view token) {
  constexpr std::string_view kScheme = "Bearer ";
  if (header_value.size() != kScheme.size() + token.size()) return false;
  if (header_value.substr(0, kScheme.size()) != kScheme) return false;
  const std::string_view given = header_value.substr(kScheme.size());
  unsigned char difference = 0;
  for (std::size_t i = 0; i < token.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ token[i]);
  }
  return difference == 0;
}

}  // namespace qh::devhost
