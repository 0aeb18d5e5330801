#pragma once

#include <cstdint>

namespace qh::sync {

// The lifetime assumed when the account service gives none (or zero, or a negative one).
inline constexpr std::int64_t kDefaultTokenLifetime = 600;
// A token counts as expired this many seconds before the account service says it is.
inline constexpr std::int64_t kTokenExpiryMargin = 30;

// When a token that arrived at `now` with `expires_in` seconds (0 when the reply had none)
// counts as expired: now + (expires_in when above 0, else 600) - 30, in 64-bit arithmetic that
// wraps instead of failing.
std::int64_t token_expires_at(std::uint64_t now, std::int64_t expires_in);

// Whether a token with this `expires_at` must be refreshed at `now`: from now >= expires_at on,
// compared as signed 64-bit integers.
bool token_expired(std::uint64_t now, std::int64_t expires_at);

}  // namespace qh::sync
