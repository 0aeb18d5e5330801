#pragma once

#include <expected>
#include <string_view>

#include "core/src/json/error.h"
#include "core/src/json/reader.h"
#include "core/src/json/value.h"

namespace qh::json {

// Parses a whole document into a Value: numbers sorted into their three kinds, objects ordered
// by key bytes with the last of a repeated key winning, only white space after the value.
std::expected<Value, Error> parse_value(std::string_view text);

// Reads the next value of `r`, of any kind, into a Value.
std::expected<Value, Error> read_value(Reader& r);

}  // namespace qh::json
