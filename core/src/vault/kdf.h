#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "core/src/model/error.h"
#include "core/src/sys/secret_key.h"

namespace qh::vault {

// Argon2id costs: memory in KiB, passes, lanes.
struct KdfParams {
  std::uint32_t m_cost = 65536;
  std::uint32_t t_cost = 3;
  std::uint32_t p_cost = 4;

  bool operator==(const KdfParams&) const = default;
};

// The costs of every vault this program creates: 64 MiB, 3 passes, 4 lanes.
inline constexpr KdfParams kDefaultKdfParams{};

// The largest costs a vault file (or cloud copy) may ask for: 1 GiB, 10 passes, 16 lanes. Every
// vault this program writes (64 MiB, 3, 4) and the costs a careful peer chooses lie well inside,
// while the worst file they admit (1 GiB, 10 passes, one lane) derives in well under half a
// minute and never takes more than 1 GiB. Beyond them the unlock refuses before any memory is
// taken, and every other command need not wait behind a derivation of minutes.
inline constexpr KdfParams kMaxStoredKdfParams{1'048'576, 10, 16};

// The lower bounds of Argon2 (RFC 9106), in this order: m_cost at least 8 and at least
// 8 x p_cost, t_cost at least 1, p_cost at least 1, p_cost below 2^24. Crypto naming the bound.
std::expected<void, VaultError> check_kdf_params(const KdfParams& params);

// The upper bounds above, for costs read from a file, in the order m_cost, t_cost, p_cost.
// Crypto naming the bound.
std::expected<void, VaultError> check_stored_kdf_limits(const KdfParams& params);

// Argon2id, version 0x13, one thread per lane, 32-byte tag, no secret and no associated data.
// `password` is used as its bytes, exactly as given. The caller wipes the key after use.
std::expected<sys::SecretKey, VaultError> derive_key(std::string_view password,
                                                     std::span<const std::uint8_t> salt,
                                                     const KdfParams& params);

}  // namespace qh::vault
