#include "core/src/text/percent_decode.h"

namespace qh::text {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends the decoded text to `out`; false at the first stray "%" unless strays are kept.
bool decode(std::string_view text, bool keep_strays, Plus plus, std::string& out) {
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+' && plus == Plus::Space) {
      out.push_back(' ');
      continue;
    }
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    if (text[i] == '%' && !keep_strays) return false;
    out.push_back(text[i]);
  }
  return true;
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text) {
  std::string decoded;
  if (!decode(text, false, Plus::AsWritten, decoded)) return std::nullopt;
  return decoded;
}

std::string percent_decode_keeping_strays(std::string_view text, Plus plus) {
  std::string decoded;
  decode(text, true, plus, decoded);
  return decoded;
}

}  // namespace qh::text
