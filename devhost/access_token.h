#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/src/sys/random.h"

namespace qh::devhost {

// 32 random bytes as 64 lower-case hex digits, or nothing when the source fails.
std::optional<std::string> make_access_token(sys::RandomSource& random);

// Whether an Authorization header value is "Bearer <token>"; the token is compared in time
// that does not depend on where the first difference lies.
bool authorizes(std::string_view header_value, std::string_view token);

}  // namespace qh::devhost
