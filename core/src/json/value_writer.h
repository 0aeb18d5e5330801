#pragma once

#include <string>

#include "core/src/json/value.h"

namespace qh::json {

// Appends `v` to `out` as compact JSON: no white space, object members in the Value's key order,
// integers in decimal, a float in its shortest form that reads back to the same double, always
// with a fraction or an exponent so that it reads back as a float again. A float that is not
// finite has no JSON form and is written as null.
void write_value(std::string& out, const Value& v);

}  // namespace qh::json
