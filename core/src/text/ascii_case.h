#pragma once

#include <string>
#include <string_view>

namespace qh::text {

// Case as the protocols read it in their names (URI schemes and hosts, HTTP header names, the
// parameters of an otpauth link): only A-Z and a-z change, every other byte stays as it is, and
// no locale has a say.

constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);

}  // namespace qh::text
