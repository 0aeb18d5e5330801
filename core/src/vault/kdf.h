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

// The largest costs a vault file (or cloud copy) may ask for, so that a hostile file cannot
// make an unlock allocate more than 2 GiB, run more than 64 passes or start more than 255
// threads. They keep every cost this program writes, and 131072/4/2, well inside.
inline constexpr KdfParams kMaxStoredKdfParams{2'097'152, 64, 255};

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
