#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qh::text {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// What a well-formed UTF-8 sequence that starts with `lead` (0x80 or above) looks like: its
// length in bytes, and the range its second byte must lie in, narrowed so that overlong forms,
// surrogates and values above U+10FFFF are refused; every later byte lies in 80..BF. A lead
// byte that starts no sequence has length 0.
struct Utf8Lead {
  int length = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
};

constexpr Utf8Lead utf8_lead(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  return {};
}

// Appends the UTF-8 form of a Unicode scalar value.
void append_utf8(std::string& out, char32_t code_point);

// Reads the code point that starts at `pos` and moves `pos` past it. A maximal ill-formed
// subsequence (the longest start of a well-formed sequence, or a single byte that starts none)
// reads as one U+FFFD, so every byte of the input is consumed exactly once.
// Requires pos < bytes.size().
char32_t next_code_point(std::string_view bytes, std::size_t& pos);

// The bytes read as UTF-8, with one U+FFFD in place of each maximal ill-formed subsequence.
// The result is always well-formed UTF-8; well-formed input comes back unchanged.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace qh::text
