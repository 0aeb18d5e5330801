#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The compact writer: each function appends one JSON value to `out`, with no white space.
// Record writers put the punctuation and the (constant, escape-free) keys in themselves:
//   out += "{\"id\":";  json::write_string(out, item.id);  out += ",\"kind\":"; ...
namespace qh::json {

// Between double quotes; escaped are exactly the quotation mark, the backslash, \b \t \n \f \r,
// and every other byte below 0x20 as \u00XX (lower-case hex). Everything else, "/" and U+007F
// included, is copied as its own bytes.
void write_string(std::string& out, std::string_view s);
inline void write_bool(std::string& out, bool b) {
  out += b ? std::string_view("true") : "false";
}
inline void write_null(std::string& out) {
  out += "null";
}
// Decimal, no leading zeros, a minus only when negative.
void write_u64(std::string& out, std::uint64_t n);
void write_i64(std::string& out, std::int64_t n);

// `[a,b,...]`, each element of the range `list` written by write_x(out, element).
template <class List, class WriteX>
void write_list(std::string& out, const List& list, WriteX&& write_x) {
  out += '[';
  bool first = true;
  for (const auto& element : list) {
    if (!first) out += ',';
    first = false;
    write_x(out, element);
  }
  out += ']';
}

// `null` when absent, else write_x(out, value).
template <class T, class WriteX>
void write_optional(std::string& out, const std::optional<T>& value, WriteX&& write_x) {
  if (value) {
    write_x(out, *value);
  } else {
    write_null(out);
  }
}

}  // namespace qh::json
