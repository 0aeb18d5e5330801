#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/vault/error.h"

namespace qh::vault {

// Our own codec, not libsodium's (which the token sealing and the updater use on short texts):
// libsodium's decoder takes characters above 0x7F for digits ("Zm\xC3\xA9" gives three bytes),
// and its constant-time code is about ten times slower on the megabytes of a large vault's
// payload, which are no secret once sealed.
//
// Standard Base64 (A-Z, a-z, 0-9, "+", "/"), padded with "=" to a multiple of four characters.
std::string encode_base64(std::span<const std::uint8_t> bytes);

// The strict inverse of encode_base64: only the 64 alphabet characters and "=" as padding, a
// length that is a multiple of four, zero leftover bits in the last character before the
// padding; nothing is skipped. The empty text is the empty byte string. Anything else is
// Encoding carrying "base64".
std::expected<std::vector<std::uint8_t>, VaultError> decode_base64(std::string_view text);

}  // namespace qh::vault
