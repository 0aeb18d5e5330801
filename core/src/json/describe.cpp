#include "core/src/json/describe.h"

#include <charconv>
#include <system_error>

namespace qh::json {

std::string describe_bool(bool b) {
  return b ? "boolean `true`" : "boolean `false`";
}

std::string describe_uint(std::uint64_t n) {
  return "integer `" + std::to_string(n) + "`";
}

std::string describe_int(std::int64_t n) {
  return "integer `" + std::to_string(n) + "`";
}

std::string describe_float(double x) {
  char digits[64];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, x);
  std::string_view shortest(digits, ec == std::errc() ? static_cast<std::size_t>(end - digits) : 0);
  std::string text = "floating point `";
  text += shortest;
  // A whole number would otherwise read like an integer.
  if (shortest.find_first_of(".eEn") == std::string_view::npos) text += ".0";
  text += '`';
  return text;
}

std::string describe_string(std::string_view s) {
  std::string text = "string \"";
  text.reserve(s.size() + 10);
  static constexpr char kHex[] = "0123456789abcdef";
  auto append_unicode_escape = [&](unsigned char code) {
    text += "\\u00";
    text += kHex[code >> 4];
    text += kHex[code & 0xf];
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        text += "\\\"";
        break;
      case '\\':
        text += "\\\\";
        break;
      case '\b':
        text += "\\b";
        break;
      case '\t':
        text += "\\t";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\f':
        text += "\\f";
        break;
      case '\r':
        text += "\\r";
        break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          append_unicode_escape(byte);
        } else if (byte == 0xC2 && i + 1 < s.size() &&
                   static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
          // U+0080 to U+009F, the second block of control characters (NEL among them).
          append_unicode_escape(static_cast<unsigned char>(s[++i]));
        } else {
          text += c;
        }
    }
  }
  text += '"';
  return text;
}

std::string describe_found(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null:
      return std::string(kDescribeNull);
    case Value::Kind::Bool:
      return describe_bool(value.as_bool());
    case Value::Kind::UInt:
      return describe_uint(value.as_uint());
    case Value::Kind::NegInt:
      return describe_int(value.as_neg_int());
    case Value::Kind::Float:
      return describe_float(value.as_float());
    case Value::Kind::String:
      return describe_string(value.as_string());
    case Value::Kind::Array:
      return std::string(kDescribeSequence);
    case Value::Kind::Object:
      return std::string(kDescribeMap);
  }
  return {};
}

}  // namespace qh::json
