#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/src/sys/random.h"

namespace qh::sync {

// The values one sign-in makes and forgets: the code verifier (48 random bytes), its S256
// challenge and the state (16 further random bytes), each base64url without padding.
struct PkceValues {
  std::string verifier;   // 64 characters
  std::string challenge;  // 43 characters
  std::string state;      // 22 characters

  PkceValues() = default;
  PkceValues(const PkceValues&) = delete;
  PkceValues& operator=(const PkceValues&) = delete;
  PkceValues(PkceValues&&) = default;
  PkceValues& operator=(PkceValues&&) = default;
  // The verifier and the state are secrets of this sign-in until it ends.
  ~PkceValues();
};

// SHA-256 of the verifier's ASCII text, as base64url without padding.
std::string code_challenge(std::string_view verifier);

// Draws the verifier's bytes first and the state's second, the challenge made in between.
// None when the random source fails.
std::optional<PkceValues> make_pkce_values(sys::RandomSource& random);

}  // namespace qh::sync
