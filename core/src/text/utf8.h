#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qh::text {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// Reads the code point that starts at `pos` and moves `pos` past it. A maximal ill-formed
// subsequence (the longest start of a well-formed sequence, or a single byte that starts none)
// reads as one U+FFFD, so every byte of the input is consumed exactly once.
// Requires pos < bytes.size().
char32_t next_code_point(std::string_view bytes, std::size_t& pos);

// The bytes read as UTF-8, with one U+FFFD in place of each maximal ill-formed subsequence.
// The result is always well-formed UTF-8; well-formed input comes back unchanged.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace qh::text
