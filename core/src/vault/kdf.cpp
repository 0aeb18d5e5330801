#include "core/src/vault/kdf.h"

#include <argon2.h>

#include <string>

namespace qh::vault {
namespace {

constexpr std::uint64_t kMinMemoryKiB = 8;
constexpr std::uint64_t kMinMemoryKiBPerLane = 8;
constexpr std::uint64_t kLaneLimit = std::uint64_t{1} << 24;

std::string decimal(std::uint64_t n) {
  return std::to_string(n);
}

}  // namespace

std::expected<void, VaultError> check_kdf_params(const KdfParams& params) {
  if (params.m_cost < kMinMemoryKiB) {
    return std::unexpected(
        VaultError::crypto("m_cost " + decimal(params.m_cost) + " is below the minimum of 8 KiB"));
  }
  const std::uint64_t per_lanes = kMinMemoryKiBPerLane * params.p_cost;
  if (params.m_cost < per_lanes) {
    return std::unexpected(VaultError::crypto(
        "m_cost " + decimal(params.m_cost) + " is below the minimum of 8 KiB per lane (" +
        decimal(per_lanes) + " KiB for p_cost " + decimal(params.p_cost) + ")"));
  }
  if (params.t_cost < 1) {
    return std::unexpected(VaultError::crypto("t_cost 0 is below the minimum of 1"));
  }
  if (params.p_cost < 1) {
    return std::unexpected(VaultError::crypto("p_cost 0 is below the minimum of 1"));
  }
  if (params.p_cost >= kLaneLimit) {
    return std::unexpected(VaultError::crypto("p_cost " + decimal(params.p_cost) +
                                              " is not below the limit of 16777216"));
  }
  return {};
}

std::expected<void, VaultError> check_stored_kdf_limits(const KdfParams& params) {
  const KdfParams& max = kMaxStoredKdfParams;
  if (params.m_cost > max.m_cost) {
    return std::unexpected(VaultError::crypto("m_cost " + decimal(params.m_cost) +
                                              " exceeds the maximum of " + decimal(max.m_cost) +
                                              " KiB"));
  }
  if (params.t_cost > max.t_cost) {
    return std::unexpected(VaultError::crypto("t_cost " + decimal(params.t_cost) +
                                              " exceeds the maximum of " + decimal(max.t_cost)));
  }
  if (params.p_cost > max.p_cost) {
    return std::unexpected(VaultError::crypto("p_cost " + decimal(params.p_cost) +
                                              " exceeds the maximum of " + decimal(max.p_cost)));
  }
  return {};
}

std::expected<sys::SecretKey, VaultError> derive_key(std::string_view password,
                                                     std::span<const std::uint8_t> salt,
                                                     const KdfParams& params) {
  // One named result, returned on every path, so the key is built in the caller's object and
  // never left behind in a temporary.
  std::expected<sys::SecretKey, VaultError> key{std::in_place};
  if (auto checked = check_kdf_params(params); !checked) {
    key = std::unexpected(std::move(checked.error()));
    return key;
  }
  const int rc = argon2id_hash_raw(params.t_cost, params.m_cost, params.p_cost, password.data(),
                                   password.size(), salt.data(), salt.size(), key->data(),
                                   sys::SecretKey::kSize);
  if (rc != ARGON2_OK) {
    key->wipe();
    key = std::unexpected(VaultError::crypto(argon2_error_message(rc)));
  }
  return key;
}

}  // namespace qh::vault
