#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/src/json/value.h"

// How a found value is named in "invalid type" and "invalid value" messages.
namespace qh::json {

// "null", "boolean `true`", "integer `-5`", "floating point `6.0`", "string \"a\"", "sequence",
// "map".
std::string describe_found(const Value& value);

inline constexpr std::string_view kDescribeNull = "null";
inline constexpr std::string_view kDescribeSequence = "sequence";
inline constexpr std::string_view kDescribeMap = "map";
std::string describe_bool(bool b);
std::string describe_uint(std::uint64_t n);
std::string describe_int(std::int64_t n);
// The shortest text that reads back as `x`, with ".0" added when it has neither a fraction nor
// an exponent: 6.0, 1.5, 30.0, -0.0, 1e+300.
std::string describe_float(double x);
// The text between double quotation marks, with quotation marks, backslashes and control
// characters escaped by a backslash.
std::string describe_string(std::string_view s);

}  // namespace qh::json
