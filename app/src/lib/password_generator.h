#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/src/sys/random.h"

namespace qh::app {

// The symbols the generator may use: no blank, quote, backslash or slash, so a password survives
// being pasted into shells, URLs and forms.
inline constexpr std::string_view PASSWORD_SYMBOLS = "!@#$%^&*()-_=+[]{}:;,.?";

inline constexpr std::uint64_t kMinGeneratedLength = 6;
inline constexpr std::uint64_t kShortestAcceptedLength = 7;
inline constexpr std::uint64_t kMaxGeneratedLength = 128;

// A password of `length` characters (below 7 raised to 6, above 128 lowered to 128) drawn
// uniformly from the lower-case letters plus the chosen classes; "Zufallsquelle fehlt" when the
// random source fails, never a shorter password.
std::expected<std::string, std::string> generate_random_password(std::uint64_t length,
                                                                 bool uppercase, bool digits,
                                                                 bool symbols,
                                                                 sys::RandomSource& random);

}  // namespace qh::app
