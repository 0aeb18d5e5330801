#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "core/src/model/error.h"
#include "core/src/model/item.h"

namespace qh::totp {

// Decodes a label or a query value of an otpauth URI: "+" is a space, "%" with two hex digits
// is that byte, any other "%" stays as written. The bytes are then read as UTF-8 with one
// U+FFFD per maximal ill-formed subsequence, so the result is always valid UTF-8.
std::string percent_decode(std::string_view text);

// Reads an otpauth URI of the time-based type ("otpauth://totp/LABEL?QUERY") into one-time-code
// settings. Fails with InvalidTotpSecret when the prefix is missing, when no non-empty secret
// is given, or when the secret is not strict unpadded Base32; unreadable digits, period or
// algorithm values fall back to 6, 30 and SHA-1.
std::expected<vault::TotpData, vault::VaultError> parse_otpauth_uri(std::string_view uri);

}  // namespace qh::totp
