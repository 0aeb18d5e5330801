#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/src/model/error.h"
#include "core/src/model/item.h"

namespace qh::totp {

// The one-time code (RFC 6238) of `secret` at `time` (seconds since 1970): HMAC of the period
// counter under the decoded secret, dynamically truncated (RFC 4226) to `digits` decimal
// digits. `digits` counts as 6 up to 6 and as 8 from 8 on; a `period` of 0 counts as 1. Fails
// only with InvalidTotpSecret, for a secret that does not decode.
std::expected<std::string, vault::VaultError> compute_totp(std::string_view secret,
                                                           std::uint64_t time, std::uint64_t period,
                                                           std::uint32_t digits,
                                                           vault::TotpAlgorithm algorithm);

// The code of `totp` at `time` (seconds since 1970), under the entry's own settings, or
// InvalidTotpSecret.
std::expected<std::string, vault::VaultError> code_at(const vault::TotpData& totp,
                                                      std::uint64_t time);

// Seconds left in the period that contains `time`: from 1 to the period, never 0. A period of
// 0 counts as 1.
std::uint64_t seconds_remaining_in_period(std::uint64_t time, std::uint64_t period);

}  // namespace qh::totp
