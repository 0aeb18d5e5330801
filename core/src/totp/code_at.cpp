#include "core/src/totp/code.h"
#include "core/src/vault/item.h"

namespace qh::vault {

std::expected<std::string, VaultError> TotpData::code_at(std::uint64_t time) const {
  return totp::compute_totp(secret, time, period, digits, algorithm);
}

}  // namespace qh::vault
