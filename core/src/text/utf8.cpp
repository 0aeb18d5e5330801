#include "core/src/text/utf8.h"

#include "core/src/json/utf8.h"

namespace qh::text {

char32_t next_code_point(std::string_view bytes, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(bytes[pos++]);
  if (lead < 0x80) return lead;

  const json::Utf8Lead shape = json::utf8_lead(lead);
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
    json::append_utf8(out, next_code_point(bytes, pos));
  }
  return out;
}

}  // namespace qh::text
