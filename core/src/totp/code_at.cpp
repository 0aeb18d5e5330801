#include "core/src/totp/code.h"

namespace qh::totp {

std::expected<std::string, vault::VaultError> code_at(const vault::TotpData& totp,
                                                      std::uint64_t time) {
  return compute_totp(totp.secret, time, totp.period, totp.digits, totp.algorithm);
}

}  // namespace qh::totp
