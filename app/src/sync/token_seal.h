#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/src/sync/session_key.h"
#include "core/src/sys/random.h"

namespace qh::sync {

// What a protected token starts with in the session file; a value without it is a plain token.
inline constexpr std::string_view kProtectedTokenMarker = "qhp1:";

bool is_protected_token(std::string_view stored);

// The marker, then the standard Base64 (with padding) of a fresh 24-byte nonce followed by the
// XChaCha20-Poly1305 ciphertext of `token` under `key`. `member` (the JSON member's name) is
// bound as associated data, so a sealed token only opens in the member it was written to.
// Fails only when the random source fails.
std::optional<std::string> seal_token(const SessionKey& key, std::string_view member,
                                      std::string_view token, sys::RandomSource& random);

// The plain token, or none when `stored` is not a well-formed protected token that opens under
// `key` for `member`.
std::optional<std::string> open_token(const SessionKey& key, std::string_view member,
                                      std::string_view stored);

}  // namespace qh::sync
