#include "core/src/text/percent_encode.h"

namespace qh::text {
namespace {

bool alphanumeric(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool kept_as_written(unsigned char c, Kept kept) {
  if (alphanumeric(c) || c == '-' || c == '.' || c == '_') return true;
  return kept == Kept::Unreserved ? c == '~' : c == '*';
}

}  // namespace

void append_percent_encoded(std::string& out, std::string_view text, Kept kept) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (kept_as_written(c, kept)) {
      out += ch;
    } else if (c == ' ' && kept == Kept::FormField) {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
}

std::string percent_encode(std::string_view text, Kept kept) {
  std::string out;
  out.reserve(text.size());
  append_percent_encoded(out, text, kept);
  return out;
}

}  // namespace qh::text
