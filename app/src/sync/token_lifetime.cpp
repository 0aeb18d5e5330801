#include "app/src/sync/token_lifetime.h"

namespace qh::sync {

std::int64_t token_expires_at(std::uint64_t now, std::int64_t expires_in) {
  const std::int64_t lifetime = expires_in > 0 ? expires_in : kDefaultTokenLifetime;
  // Unsigned arithmetic wraps by definition; the conversion back is modular.
  const std::uint64_t sum =
      now + static_cast<std::uint64_t>(lifetime) - static_cast<std::uint64_t>(kTokenExpiryMargin);
  return static_cast<std::int64_t>(sum);
}

bool token_expired(std::uint64_t now, std::int64_t expires_at) {
  return static_cast<std::int64_t>(now) >= expires_at;
}

}  // namespace qh::sync
