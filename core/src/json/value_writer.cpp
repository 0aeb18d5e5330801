#include "core/src/json/value_writer.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "core/src/json/writer.h"

namespace qh::json {
namespace {

void write_float(std::string& out, double x) {
  if (!std::isfinite(x)) {
    write_null(out);
    return;
  }
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, x);
  const std::string_view text(digits, result.ptr);
  out += text;
  // The shortest form of a whole number has neither, and would read back as an integer.
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

}  // namespace

void write_value(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null:
      write_null(out);
      return;
    case Value::Kind::Bool:
      write_bool(out, v.as_bool());
      return;
    case Value::Kind::UInt:
      write_u64(out, v.as_uint());
      return;
    case Value::Kind::NegInt:
      write_i64(out, v.as_neg_int());
      return;
    case Value::Kind::Float:
      write_float(out, v.as_float());
      return;
    case Value::Kind::String:
      write_string(out, v.as_string());
      return;
    case Value::Kind::Array:
      write_list(out, v.as_array(), write_value);
      return;
    case Value::Kind::Object: {
      out += '{';
      bool first = true;
      for (const Member& m : v.as_object()) {
        if (!first) out += ',';
        first = false;
        write_string(out, m.key);
        out += ':';
        write_value(out, m.value);
      }
      out += '}';
      return;
    }
  }
}

}  // namespace qh::json
