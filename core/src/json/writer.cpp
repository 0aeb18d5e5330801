#include "core/src/json/writer.h"

#include <array>
#include <charconv>

namespace qh::json {

namespace {

// For each byte: 0 when it is copied as it is, else the letter of its short escape, or 'u' for
// the \u00XX form.
constexpr std::array<char, 256> kEscape = [] {
  std::array<char, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = 'u';
  table['\b'] = 'b';
  table['\t'] = 't';
  table['\n'] = 'n';
  table['\f'] = 'f';
  table['\r'] = 'r';
  table['"'] = '"';
  table['\\'] = '\\';
  return table;
}();

}  // namespace

void write_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  const char* run = s.data();
  const char* const end = s.data() + s.size();
  for (const char* p = run; p != end; ++p) {
    const char escape = kEscape[static_cast<unsigned char>(*p)];
    if (escape == 0) [[likely]]
      continue;
    out.append(run, p);
    run = p + 1;
    if (escape == 'u') {
      const auto byte = static_cast<unsigned char>(*p);
      const char unicode[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
      out.append(unicode, sizeof unicode);
    } else {
      const char short_form[2] = {'\\', escape};
      out.append(short_form, sizeof short_form);
    }
  }
  out.append(run, end);
  out += '"';
}

void write_u64(std::string& out, std::uint64_t n) {
  char digits[20];
  auto result = std::to_chars(digits, digits + sizeof digits, n);
  out.append(digits, result.ptr);
}

void write_i64(std::string& out, std::int64_t n) {
  char digits[20];
  auto result = std::to_chars(digits, digits + sizeof digits, n);
  out.append(digits, result.ptr);
}

}  // namespace qh::json
