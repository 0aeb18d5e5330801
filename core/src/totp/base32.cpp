#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/src/sys/wipe.h"
#include "core/src/totp/secret.h"

namespace qh::totp {
namespace {

// The value of a symbol of the RFC 4648 Base32 alphabet, or -1.
int symbol_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= '2' && c <= '7') return c - '2' + 26;
  return -1;
}

std::expected<SecretKey, vault::VaultError> decode_base32(std::string_view symbols) {
  const std::size_t remainder = symbols.size() % 8;
  if (remainder == 1 || remainder == 3 || remainder == 6) {
    return std::unexpected(vault::VaultError::invalid_totp_secret());
  }

  std::vector<std::uint8_t> bytes;
  // Reserved in full so that no reallocation leaves key bytes behind in freed memory.
  bytes.reserve(symbols.size() / 8 * 5 + remainder * 5 / 8);

  std::uint32_t bits = 0;  // the bits not yet written out, fewer than 8
  int bit_count = 0;
  bool ok = true;
  for (const char c : symbols) {
    const int value = symbol_value(c);
    if (value < 0) {
      ok = false;
      break;
    }
    bits = (bits << 5) | static_cast<std::uint32_t>(value);
    bit_count += 5;
    if (bit_count >= 8) {
      bit_count -= 8;
      bytes.push_back(static_cast<std::uint8_t>(bits >> bit_count));
      bits &= (1u << bit_count) - 1;
    }
  }
  // The bits of the last symbol that fill no whole byte must be zero, so that every key has
  // exactly one spelling.
  if (bits != 0) ok = false;

  SecretKey key(std::move(bytes));
  sys::wipe(&bits, sizeof bits);
  if (!ok) return std::unexpected(vault::VaultError::invalid_totp_secret());
  return key;
}

}  // namespace

std::expected<SecretKey, vault::VaultError> decode_secret(std::string_view secret) {
  std::string symbols = normalize_secret(secret);
  auto key = decode_base32(symbols);
  sys::wipe(symbols);
  return key;
}

}  // namespace qh::totp
