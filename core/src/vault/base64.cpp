#include "core/src/vault/base64.h"

#include <array>

namespace qh::vault {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> make_decode_table() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kInvalid);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kDecode = make_decode_table();

VaultError bad_base64() {
  return VaultError::encoding("base64");
}

}  // namespace

std::string encode_base64(std::span<const std::uint8_t> bytes) {
  // Sized once and filled through a pointer: the sealed payload of a large vault is megabytes.
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  char* o = out.data();
  const std::uint8_t* in = bytes.data();
  const std::uint8_t* const full_end = in + bytes.size() / 3 * 3;
  for (; in != full_end; in += 3, o += 4) {
    const std::uint32_t group =
        (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | std::uint32_t{in[2]};
    o[0] = kAlphabet[group >> 18];
    o[1] = kAlphabet[(group >> 12) & 0x3F];
    o[2] = kAlphabet[(group >> 6) & 0x3F];
    o[3] = kAlphabet[group & 0x3F];
  }
  const std::size_t rest = bytes.size() % 3;
  if (rest != 0) {
    const std::uint32_t group =
        (std::uint32_t{in[0]} << 16) | (rest == 2 ? std::uint32_t{in[1]} << 8 : 0);
    o[0] = kAlphabet[group >> 18];
    o[1] = kAlphabet[(group >> 12) & 0x3F];
    if (rest == 2) o[2] = kAlphabet[(group >> 6) & 0x3F];
  }
  return out;
}

std::expected<std::vector<std::uint8_t>, VaultError> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::unexpected(bad_base64());
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;

  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  const std::size_t groups = text.size() / 4;
  for (std::size_t g = 0; g < groups; ++g) {
    const bool last = g + 1 == groups;
    const std::size_t digits = last ? 4 - padding : 4;
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      std::uint8_t value = 0;
      if (k < digits) {
        value = kDecode[static_cast<unsigned char>(text[g * 4 + k])];
        if (value == kInvalid) return std::unexpected(bad_base64());  // "=" inside, or not ours
      }
      group = (group << 6) | value;
    }
    out.push_back(static_cast<std::uint8_t>(group >> 16));
    if (digits >= 3) out.push_back(static_cast<std::uint8_t>(group >> 8));
    if (digits == 4) out.push_back(static_cast<std::uint8_t>(group));
    // The bits of the last digit that belong to no output byte must be zero, so that every
    // byte string has exactly one text.
    if (digits == 3 && (group & 0xFF) != 0) return std::unexpected(bad_base64());
    if (digits == 2 && (group & 0xFFFF) != 0) return std::unexpected(bad_base64());
  }
  return out;
}

}  // namespace qh::vault
