#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/vault/error.h"

namespace qh::vault {

// Standard Base64 (A-Z, a-z, 0-9, "+", "/"), padded with "=" to a multiple of four characters.
std::string encode_base64(std::span<const std::uint8_t> bytes);

// The strict inverse of encode_base64: only the 64 alphabet characters and "=" as padding, a
// length that is a multiple of four, zero leftover bits in the last character before the
// padding; nothing is skipped. The empty text is the empty byte string. Anything else is
// Encoding carrying "base64".
std::expected<std::vector<std::uint8_t>, VaultError> decode_base64(std::string_view text);

}  // namespace qh::vault
