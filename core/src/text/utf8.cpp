#include "core/src/text/utf8.h"

namespace qh::text {

void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

char32_t next_code_point(std::string_view bytes, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(bytes[pos++]);
  if (lead < 0x80) return lead;

  const Utf8Lead shape = utf8_lead(lead);
  if (shape.length == 0) return kReplacementCharacter;
  // The payload bits of the lead byte: 5, 4 or 3 for sequences of 2, 3 or 4 bytes.
  char32_t code_point = lead & (0x7F >> shape.length);
  unsigned char low = shape.second_low;
  unsigned char high = shape.second_high;
  for (int i = 1; i < shape.length; ++i) {
    if (pos >= bytes.size()) return kReplacementCharacter;
    const auto byte = static_cast<unsigned char>(bytes[pos]);
    // The offending byte is not consumed: it may start the next sequence.
    if (byte < low || byte > high) return kReplacementCharacter;
    code_point = (code_point << 6) | (byte & 0x3F);
    ++pos;
    low = 0x80;
    high = 0xBF;
  }
  return code_point;
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      out.push_back(bytes[pos++]);
      continue;
    }
    append_utf8(out, next_code_point(bytes, pos));
  }
  return out;
}

}  // namespace qh::text
