#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qh::text {

// Which bytes stay as written; every other byte becomes "%" and two upper-case hex digits.
enum class Kept : std::uint8_t {
  // A-Z, a-z, 0-9, "-", ".", "_" and "~" (a blank is %20, never "+"): a value inside a URL.
  Unreserved,
  // A-Z, a-z, 0-9, "*", "-", "." and "_", and a blank becomes "+": the
  // application/x-www-form-urlencoded serialisation of a form's names and values.
  FormField,
};

void append_percent_encoded(std::string& out, std::string_view text, Kept kept);

std::string percent_encode(std::string_view text, Kept kept);

}  // namespace qh::text
