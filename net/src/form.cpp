#include "net/src/form.h"

namespace qh::net {

void append_form_encoded(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                      (byte >= '0' && byte <= '9') || byte == '*' || byte == '-' || byte == '.' ||
                      byte == '_';
    if (kept) {
      out += c;
    } else if (byte == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
}

std::string form_encode(std::span<const FormField> fields) {
  std::string out;
  bool first = true;
  for (const FormField& field : fields) {
    if (!first) out += '&';
    first = false;
    append_form_encoded(out, field.name);
    out += '=';
    append_form_encoded(out, field.value);
  }
  return out;
}

}  // namespace qh::net
