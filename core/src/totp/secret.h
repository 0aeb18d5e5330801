#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/model/error.h"
#include "core/src/sys/secret_key.h"

namespace qh::totp {

// Key bytes decoded from a one-time-code secret, of any length. They are secret material: the
// buffer is overwritten with zeros when the key is released.
using SecretKey = sys::BasicSecretKey<std::dynamic_extent>;

// Removes every White_Space character and replaces every other character by its full
// upper-case mapping, without locale rules (the sharp s becomes "SS"). Never fails: invalid
// UTF-8 is read with one U+FFFD per maximal ill-formed subsequence, which no secret accepts.
std::string normalize_secret(std::string_view text);

// The key bytes of a secret: normalised, then decoded as strict unpadded Base32 (RFC 4648).
// Any character outside A-Z and 2-7, a symbol count leaving remainder 1, 3 or 6 modulo 8, or
// non-zero left-over bits in the last symbol fails with InvalidTotpSecret. An empty secret
// decodes to an empty key.
std::expected<SecretKey, vault::VaultError> decode_secret(std::string_view secret);

}  // namespace qh::totp
