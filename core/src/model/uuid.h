#pragma once

#include <expected>
#include <string>

#include "core/src/model/error.h"
#include "core/src/sys/random.h"

namespace qh::vault {

// A random UUID version 4 (RFC 9562) from 16 bytes of `random`: 36 characters, lower-case hex in
// groups of 8-4-4-4-12. RandomUnavailable when the source fails.
std::expected<std::string, VaultError> new_uuid_v4(sys::RandomSource& random);

}  // namespace qh::vault
